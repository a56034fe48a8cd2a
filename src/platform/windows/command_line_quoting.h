#pragma once

#include <string>
#include <vector>

namespace quibex::platform {

// One argument quoted so that CommandLineToArgvW and the C runtime of the started program give
// it back unchanged: backslashes are literal except before a quote.
std::wstring quote_argument(const std::wstring& argument);

// The command line for CreateProcessW: the program and each argument, quoted where needed,
// separated by blanks.
std::wstring command_line(const std::wstring& program, const std::vector<std::wstring>& arguments);

}  // namespace quibex::platform
