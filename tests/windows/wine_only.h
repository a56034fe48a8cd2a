#pragma once

#include <windows.h>

namespace quibex::test {

// Whether this process runs under Wine (its ntdll exports wine_get_version). Tests that must
// change the system itself, such as replacing PowerShell, run only in Wine's throw-away prefix.
inline bool running_under_wine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace quibex::test
