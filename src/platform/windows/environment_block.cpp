/*
 * Merges the current environment with extra variables into one block of characters. Inherited
 * entries that an extra one replaces are dropped while copying, then the extras are appended, so a
 * replaced name does not appear twice.
 */
#include "platform/windows/environment_block.h"

#include <windows.h>

#include <cwchar>

namespace quibex::platform {

namespace {

bool same_name(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

std::vector<wchar_t> environment_block(
    const std::vector<std::pair<std::wstring, std::wstring>>& extra) {
    std::vector<std::wstring> entries;
    if (LPWCH strings = GetEnvironmentStringsW()) {
        // The strings lie back to back, each ending in a NUL, and an empty one marks the end. For
        // "=C:=C:\dir" the search from index 1 yields the name "=C:".
        for (const wchar_t* entry = strings; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
            const std::wstring text(entry);
            // Names of per-drive directories start with '=': the separator is a later one.
            const std::wstring name = text.substr(0, text.find(L'=', 1));
            bool replaced = false;
            for (const auto& [extra_name, value] : extra)
                replaced = replaced || same_name(name, extra_name);
            if (!replaced)
                entries.push_back(text);
        }
        FreeEnvironmentStringsW(strings);
    }
    for (const auto& [name, value] : extra)
        entries.push_back(name + L"=" + value);
    std::vector<wchar_t> block;
    // A=1 and B=2 become "A=1", NUL, "B=2", NUL, and the last NUL below ends the block.
    for (const auto& entry : entries) {
        block.insert(block.end(), entry.begin(), entry.end());
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    // An empty environment still needs its two terminating NULs.
    if (block.size() == 1)
        block.push_back(L'\0');
    return block;
}

}  // namespace quibex::platform
