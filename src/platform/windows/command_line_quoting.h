#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quibex::platform {

// One argument quoted so that CommandLineToArgvW and the C runtime of the started program give
// it back unchanged: backslashes are literal except before a quote.
std::wstring quote_argument(const std::wstring& argument);

// The command line for CreateProcessW: the program and each argument, quoted where needed,
// separated by blanks.
std::wstring command_line(const std::wstring& program, const std::vector<std::wstring>& arguments);

// What follows the program in a command line as Windows hands it over (GetCommandLineW), with
// its leading blanks: the arguments exactly as the user typed them. The program is read the way
// the system reads it, up to the closing quote or the first blank, with no escapes.
std::wstring_view arguments_after_program(std::wstring_view command_line);

}  // namespace quibex::platform
