/*
 * Reads HOME on each call; an unset variable gives an empty path.
 */
#include <cstdlib>

#include "platform/home_folder.h"

namespace quibex::platform {

std::filesystem::path home_folder() {
    const char* home = std::getenv("HOME");
    return home != nullptr ? std::filesystem::path(home) : std::filesystem::path();
}

}  // namespace quibex::platform
