#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quibex {

std::string trim(std::string_view text);
std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);
bool iequals(std::string_view a, std::string_view b);
// An environment switch's value that turns it on: "1", "true", "yes" or "on" in any case.
bool switch_on(std::string_view value);
bool icontains(std::string_view haystack, std::string_view needle);
bool starts_with(std::string_view text, std::string_view prefix);
bool ends_with(std::string_view text, std::string_view suffix);
// Splits at every separator; keeps empty pieces.
std::vector<std::string> split(std::string_view text, char separator);
// How many characters (code points) the UTF-8 text holds: what a terminal column counts for
// the letters of European languages, where the byte count runs ahead of it.
std::size_t utf8_length(std::string_view text);
// The text without the UTF-8 byte order marks at its start (some tools write more than one).
std::string_view without_byte_order_marks(std::string_view text);
// Python-style "True"/"False", which several log and console lines show.
inline const char* py_bool(bool value) {
    return value ? "True" : "False";
}

}  // namespace quibex
