#pragma once

#include <string_view>

namespace quibex::devserver {

// Shell-style match of a whole name: '*' stands for any run of characters (also none), '?' for
// exactly one; everything else matches itself, case included.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace quibex::devserver
