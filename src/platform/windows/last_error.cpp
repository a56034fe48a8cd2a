/*
 * Turns GetLastError into an exception, so call it before anything else can overwrite the thread's
 * error code.
 */
#include "platform/windows/last_error.h"

#include <windows.h>

#include <system_error>

namespace quibex::platform {

void throw_last_error(const char* what, const std::filesystem::path& path) {
    throw std::filesystem::filesystem_error(
        what, path, std::error_code(static_cast<int>(GetLastError()), std::system_category()));
}

}  // namespace quibex::platform
