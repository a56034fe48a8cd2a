#pragma once

#include <string>
#include <string_view>

namespace quibex::platform {

// UTF-8 (the code's text) to UTF-16 (the Windows API's text) and back. Invalid sequences become
// U+FFFD rather than failing: these are names and messages, not data that must round-trip.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace quibex::platform
