#include "update/parse_manifest.h"

#include <optional>
#include <vector>

#include "common/strings.h"
#include "update/installer_info.h"
#include "update/unicode_space.h"
#include "update/update_error.h"

namespace quibex {

namespace {

constexpr std::string_view https_prefix = "https://";

std::size_t skip_space(std::string_view text, std::size_t pos) {
    while (std::size_t length = unicode_space_length(text, pos))
        pos += length;
    return pos;
}

std::size_t skip_non_space(std::string_view text, std::size_t pos) {
    while (pos < text.size() && unicode_space_length(text, pos) == 0)
        ++pos;
    return pos;
}

bool starts_with_ignoring_case(std::string_view text, std::size_t pos, std::string_view word) {
    return text.size() - pos >= word.size() && iequals(text.substr(pos, word.size()), word);
}

// The start of the line after the one holding `pos` (text.size() at the end).
std::size_t next_line(std::string_view text, std::size_t pos) {
    const auto newline = text.find('\n', pos);
    return newline == std::string_view::npos ? text.size() : newline + 1;
}

}  // namespace

PendingUpdate parse_manifest(std::string_view text, std::string_view release_host) {
    text = without_byte_order_marks(text);

    // A label counts where only white space separates it from a line start. That white space
    // may span line breaks, and so may the white space around the colon: an address on the
    // line after its label is still that label's entry.
    int labels = 0;
    std::vector<std::string> entries;
    std::size_t line = 0;
    while (line < text.size()) {
        const std::size_t label = skip_space(text, line);
        if (!starts_with_ignoring_case(text, label, MANIFEST_LABEL)) {
            line = next_line(text, label);
            continue;
        }
        const std::size_t colon = skip_space(text, label + MANIFEST_LABEL.size());
        if (colon >= text.size() || text[colon] != ':') {
            line = next_line(text, label);
            continue;
        }
        ++labels;
        const std::size_t address = skip_space(text, colon + 1);
        const std::size_t address_end = skip_non_space(text, address);
        if (starts_with_ignoring_case(text, address, https_prefix) &&
            address_end > address + https_prefix.size()) {
            entries.emplace_back(text.substr(address, address_end - address));
        }
        line = next_line(text, colon + 1);
    }

    if (labels != 1 || entries.size() != 1) {
        throw UpdateError(UpdateErrorKind::invalid_data,
                          "The update list must contain exactly one Quibex_Windows entry");
    }
    return installer_info(entries.front(), release_host);
}

}  // namespace quibex
