/*
 * Parses version texts and orders them. The reader consumes the text into six digit strings, and
 * the key strips their leading zeros so that size and then text order give numeric order without
 * any integer conversion. Validation and key building share one parser, so a text that passes
 * is_version_text also yields a key.
 */
#include "update/version_key.h"

#include <optional>

#include "update/update_error.h"

namespace quibex {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A cursor over the version text that reads the grammar from left to right. The grammar
// never needs to back up: a number runs to the first non-digit, and a fourth number is
// taken only when a digit follows its dot, which an "RC" suffix can never start with.
class VersionReader {
  public:
    explicit VersionReader(std::string_view text) : text_(text) {}

    // Returns nullopt without moving when no digit stands at the cursor.
    std::optional<std::string> number() {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && is_digit(text_[pos_]))
            ++pos_;
        if (pos_ == start)
            return std::nullopt;
        return std::string(text_.substr(start, pos_ - start));
    }
    bool take(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool take_rc() {
        if (pos_ + 2 <= text_.size() && (text_[pos_] == 'R' || text_[pos_] == 'r') &&
            (text_[pos_ + 1] == 'C' || text_[pos_ + 1] == 'c')) {
            pos_ += 2;
            return true;
        }
        return false;
    }
    // Only looks ahead: in "1.2.3.RC4" the dot must remain for the suffix branch.
    bool dot_then_digit() const {
        return pos_ + 1 < text_.size() && text_[pos_] == '.' && is_digit(text_[pos_ + 1]);
    }
    bool at_end() const { return pos_ == text_.size(); }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

std::optional<std::array<std::string, 6>> read_version(std::string_view text) {
    VersionReader reader(text);
    // Defaults describe a final release without a fourth number: "1.2.0" gives 1, 2, 0, 0, 1, 0,
    // and "1.2.0-RC1" gives 1, 2, 0, 0, 0, 1. The fifth element therefore puts the candidate
    // before its final release.
    std::array<std::string, 6> elements{"0", "0", "0", "0", "1", "0"};
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && !reader.take('.'))
            return std::nullopt;
        auto number = reader.number();
        if (!number)
            return std::nullopt;
        elements[static_cast<std::size_t>(i)] = *number;
    }
    if (reader.dot_then_digit()) {
        reader.take('.');
        // Dereferencing is sound because dot_then_digit has already seen a digit behind the dot.
        elements[3] = *reader.number();
    }
    if (!reader.at_end()) {
        // At most one separator is taken, and the suffix must then follow, so "1.2.3-" and
        // "1.2.3.4.5" are refused.
        if (!reader.take('.'))
            reader.take('-');
        if (!reader.take_rc())
            return std::nullopt;
        auto candidate = reader.number();
        if (!candidate)
            return std::nullopt;
        elements[4] = "0";
        elements[5] = *candidate;
    }
    if (!reader.at_end())
        return std::nullopt;
    return elements;
}

// "007" becomes "7" and "000" becomes "", which is shorter than any other number and so compares
// lowest.
std::string without_leading_zeros(const std::string& digits) {
    const auto first = digits.find_first_not_of('0');
    return first == std::string::npos ? std::string() : digits.substr(first);
}

}  // namespace

// Normalising here also lets the defaulted operator== treat "1.02.0" and "1.2.0" as equal, in step
// with the ordering.
VersionKey::VersionKey(const std::array<std::string, 6>& elements) {
    for (std::size_t i = 0; i < elements.size(); ++i)
        elements_[i] = without_leading_zeros(elements[i]);
}

std::strong_ordering VersionKey::operator<=>(const VersionKey& other) const {
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        const std::string& a = elements_[i];
        const std::string& b = other.elements_[i];
        // Without leading zeros, the longer number is the larger one.
        if (auto by_length = a.size() <=> b.size(); by_length != 0)
            return by_length;
        // Reached with equal lengths only, where character order equals numeric order; "10"
        // against "9" was settled by length.
        if (auto by_digits = a.compare(b); by_digits != 0)
            return by_digits < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    return std::strong_ordering::equal;
}

bool is_version_text(std::string_view text) {
    return read_version(text).has_value();
}

VersionKey version_key(std::string_view version) {
    auto elements = read_version(version);
    if (!elements)
        throw UpdateError(UpdateErrorKind::invalid_data, "Invalid Quibex version");
    return VersionKey(*elements);
}

}  // namespace quibex
