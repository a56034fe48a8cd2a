#include "ui/auth/windows/webview2_runtime.h"

#include <windows.h>

#include <string>

namespace quibex {

namespace {

// The runtime registers its version as "pv" under its client key; an uninstalled runtime may
// leave the key behind with an empty version or "0.0.0.0".
bool registered_in(HKEY root, const wchar_t* key) {
    wchar_t version[64] = {};
    DWORD size = sizeof(version);
    if (RegGetValueW(root, key, L"pv", RRF_RT_REG_SZ, nullptr, version, &size) != ERROR_SUCCESS)
        return false;
    const std::wstring text(version);
    return !text.empty() && text != L"0.0.0.0";
}

}  // namespace

bool webview2_runtime_installed() {
    static const wchar_t* const machine_key =
        L"SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\"
        L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
    static const wchar_t* const user_key =
        L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
    return registered_in(HKEY_LOCAL_MACHINE, machine_key) ||
           registered_in(HKEY_CURRENT_USER, user_key);
}

}  // namespace quibex
