#pragma once

#include <string>
#include <vector>

namespace quibex {

// Fills a locale text's placeholders: each "{}" takes the next argument, "{N}" the argument at
// position N (from 0), "{{" and "}}" stand for single braces. A text whose placeholders do not
// match the arguments (an index past the end, an unclosed brace) comes back unchanged, so a
// faulty translation still shows something readable.
std::string fill_placeholders(const std::string& text, const std::vector<std::string>& args);

}  // namespace quibex
