/*
 * Reads the per-user app theme flag from the registry; a missing value or one that is not a DWORD
 * counts as light.
 */
#include <windows.h>

#include "ui/auth/dark_preference.h"

namespace quibex {

bool prefers_dark() {
    DWORD value = 1;
    DWORD size = sizeof(value);
    const LSTATUS status = RegGetValueW(
        HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    return status == ERROR_SUCCESS && value == 0;
}

}  // namespace quibex
