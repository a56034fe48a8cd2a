/*
 * Decides whether folder paths and file names sent by a client may be used, and explains each
 * refusal in a short text. Both public checks first look for separators and control characters in
 * their own way, then pass each single name to name_problem for the shared rules. is_utf8 is a
 * strict decoder that serves these checks and can also be used alone.
 */
#include "upload_names.h"

namespace quibex::devserver {

namespace {

// Counted in bytes, not characters: a name made of two-byte letters may have at most 127 of them.
constexpr std::size_t max_name_bytes = 255;
constexpr std::size_t max_path_bytes = 1024;

bool has_control_character(std::string_view text) {
    for (const unsigned char c : text) {
        if (c < 0x20 || c == 0x7f)
            return true;
    }
    return false;
}

}  // namespace

bool is_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        char32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xc2 && c <= 0xdf) {
            extra = 1;
            code = c & 0x1f;
        } else if (c >= 0xe0 && c <= 0xef) {
            extra = 2;
            code = c & 0x0f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            extra = 3;
            code = c & 0x07;
        } else {
            // Reached by a stray continuation byte (0x80 to 0xbf), by 0xc0 and 0xc1, which could
            // only start overlong forms, and by 0xf5 and above, which would exceed U+10FFFF.
            return false;
        }
        // Keeps the loop below inside the text: a lone 0xc3 at the end needs one more byte, and 0
        // + 1 >= 1 refuses it.
        if (i + extra >= text.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            // Each continuation byte adds six bits: e2 82 ac goes from 0x2 to 0x82 to 0x20ac, the
            // euro sign.
            code = (code << 6) | (next & 0x3f);
        }
        // Overlong forms, surrogates and values past U+10FFFF.
        if ((extra == 2 && (code < 0x800 || (code >= 0xd800 && code <= 0xdfff))) ||
            (extra == 3 && (code < 0x10000 || code > 0x10ffff))) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

namespace {

// Does not look for separators or control characters; callers must have done that before.
std::optional<std::string> name_problem(std::string_view name) {
    if (name.empty())
        return "empty name";
    // Names are kept and answered in JSON: a name that is no UTF-8 could be stored but never
    // acknowledged.
    if (!is_utf8(name))
        return "not valid UTF-8";
    if (name == "." || name == "..")
        return "'" + std::string(name) + "' is not allowed";
    if (name.size() > max_name_bytes)
        return "name longer than 255 bytes";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> relative_folder_problem(std::string_view path) {
    if (path.empty())
        return "empty path";
    if (path.size() > max_path_bytes)
        return "path longer than 1024 bytes";
    if (path.find('\\') != std::string_view::npos)
        return "backslash in path";
    if (has_control_character(path))
        return "control character in path";
    if (path.front() == '/')
        return "absolute path";
    std::size_t start = 0;
    // "a/b" is checked as "a" and then "b". Doubled and trailing slashes are refused too, since
    // "a//b" and "a/" both produce an empty component.
    for (;;) {
        const auto end = path.find('/', start);
        const auto part =
            path.substr(start, end == std::string_view::npos ? path.npos : end - start);
        if (auto problem = name_problem(part))
            return "path component: " + *problem;
        if (end == std::string_view::npos)
            return std::nullopt;
        // After a trailing slash start equals the path's size, which substr accepts and answers
        // with an empty view.
        start = end + 1;
    }
}

std::optional<std::string> file_name_problem(std::string_view name) {
    if (name.find('/') != std::string_view::npos)
        return "slash in file name";
    if (name.find('\\') != std::string_view::npos)
        return "backslash in file name";
    if (has_control_character(name))
        return "control character in file name";
    if (auto problem = name_problem(name))
        return "file name: " + *problem;
    return std::nullopt;
}

}  // namespace quibex::devserver
