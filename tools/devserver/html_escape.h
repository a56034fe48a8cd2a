#pragma once

#include <string>
#include <string_view>

namespace quibex::devserver {

// Text made safe to place inside HTML element content or a quoted attribute.
std::string html_escape(std::string_view text);

}  // namespace quibex::devserver
