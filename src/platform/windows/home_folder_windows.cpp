/*
 * Finds the user's home folder from the environment: USERPROFILE unless unset or empty, then
 * HOMEDRIVE joined with HOMEPATH, and an empty path when neither works.
 */
#include <cstdlib>
#include <string>

#include "platform/home_folder.h"

namespace quibex::platform {

std::filesystem::path home_folder() {
    if (const wchar_t* profile = _wgetenv(L"USERPROFILE"); profile != nullptr && *profile != L'\0')
        return std::filesystem::path(profile);
    const wchar_t* drive = _wgetenv(L"HOMEDRIVE");
    const wchar_t* path = _wgetenv(L"HOMEPATH");
    if (drive != nullptr && path != nullptr)
        return std::filesystem::path(std::wstring(drive) + path);
    return {};
}

}  // namespace quibex::platform
