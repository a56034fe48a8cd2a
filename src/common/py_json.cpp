/*
 * Writes a JSON value as text by walking it recursively and appending to one output string.
 * Objects and arrays are laid out here, while keys and scalars go through the library's dump for
 * quoting and escaping.
 */
#include "common/py_json.h"

namespace quibex {

namespace {

void write(const nlohmann::ordered_json& value, std::optional<int> indent, int depth,
           std::string& out) {
    auto newline = [&](int level) {
        // Adds nothing without an indent; with indent 2 and level 3 it adds a line break and six
        // spaces.
        if (indent)
            out += "\n" + std::string(static_cast<std::size_t>(*indent * level), ' ');
    };
    // With an indent a line break follows the comma, so a blank after it would trail at the end of
    // the line.
    const char* item_separator = indent ? "," : ", ";
    if (value.is_object()) {
        // Without this early return an indented empty object would be spread over two lines.
        if (value.empty()) {
            out += "{}";
            return;
        }
        out += "{";
        bool first = true;
        for (const auto& [key, item] : value.items()) {
            if (!first)
                out += item_separator;
            first = false;
            newline(depth + 1);
            // Wrapping the key as a JSON string gives it the same escaping as the values. The
            // argument true asks for ASCII-only output, and replace substitutes U+FFFD for invalid
            // UTF-8, where the default handler would throw.
            out += nlohmann::ordered_json(key).dump(
                -1, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
            out += ": ";
            write(item, indent, depth + 1, out);
        }
        // Uses the container's own depth, one less than its items, so the closing brace lines up
        // with the line that opened it.
        newline(depth);
        out += "}";
    } else if (value.is_array()) {
        if (value.empty()) {
            out += "[]";
            return;
        }
        out += "[";
        bool first = true;
        for (const auto& item : value) {
            if (!first)
                out += item_separator;
            first = false;
            newline(depth + 1);
            write(item, indent, depth + 1, out);
        }
        newline(depth);
        out += "]";
    } else {
        out += value.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
    }
}

}  // namespace

std::string dump_record(const nlohmann::ordered_json& value, std::optional<int> indent) {
    std::string out;
    write(value, indent, 0, out);
    return out;
}

}  // namespace quibex
