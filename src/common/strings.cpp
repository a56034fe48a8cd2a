/*
 * Small text helpers. Trimming and case changes go byte by byte through the C character functions,
 * so they follow the C locale and do not see a multi-byte UTF-8 letter as one unit. The
 * case-insensitive tests build on the same lower-casing, while the remaining helpers compare raw
 * bytes.
 */
#include "common/strings.h"

#include <algorithm>
#include <cctype>

namespace quibex {

namespace {
bool is_space(char c) {
    // The cast is needed because these functions are undefined for negative values, which bytes
    // above 0x7F have where char is signed.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}
char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}
char upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}
}  // namespace

std::string trim(std::string_view text) {
    auto begin = std::find_if_not(text.begin(), text.end(), is_space);
    auto end = std::find_if_not(text.rbegin(), text.rend(), is_space).base();
    // In a text of blanks only, begin reaches the end and end reaches the start; the comparison
    // turns that inverted range into an empty string.
    return begin < end ? std::string(begin, end) : std::string();
}

std::string to_lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lower);
    return out;
}

std::string to_upper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), upper);
    return out;
}

bool iequals(std::string_view a, std::string_view b) {
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

bool switch_on(std::string_view value) {
    for (std::string_view yes : {"1", "true", "yes", "on"}) {
        if (iequals(value, yes))
            return true;
    }
    return false;
}

bool icontains(std::string_view haystack, std::string_view needle) {
    return to_lower(haystack).find(to_lower(needle)) != std::string::npos;
}

bool starts_with(std::string_view text, std::string_view prefix) {
    // substr shortens the length to what is there, so a text shorter than the prefix compares
    // unequal.
    return text.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::string_view text, std::string_view suffix) {
    // Without the size test the unsigned subtraction would wrap for a short text and substr would
    // throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        auto pos = text.find(separator, start);
        if (pos == std::string_view::npos) {
            // The rest after the last separator, even if empty: "a,,b," gives "a", "", "b" and "",
            // and an empty text gives one empty piece.
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

std::string_view without_byte_order_marks(std::string_view text) {
    constexpr std::string_view mark = "\xEF\xBB\xBF";
    // The shortened text is tested again, so repeated marks all go.
    while (text.substr(0, mark.size()) == mark)
        text.remove_prefix(mark.size());
    return text;
}

std::size_t utf8_length(std::string_view text) {
    std::size_t count = 0;
    // Continuation bytes have the form 10xxxxxx and are not counted. For the two bytes C3 A9, C3 &
    // C0 is C0 and counts, A9 & C0 is 80 and does not, so the length is 1.
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

}  // namespace quibex
