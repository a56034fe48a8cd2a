#pragma once

#include <string>

namespace quibex::devserver {

// One line on standard output, flushed at once: launchers read the first line to learn the URL
// and tests read the activation links, so nothing may sit in a buffer.
void print_line(const std::string& line);

// One line on standard error: the request log and diagnostics.
void log_line(const std::string& line);

}  // namespace quibex::devserver
