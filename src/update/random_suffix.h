#pragma once

#include <string>

namespace quibex {

// 16 random lower-case hex digits for names of temporary files and folders.
std::string random_suffix();

}  // namespace quibex
