/*
 * Formats a time of day in the 24-hour or 12-hour style of the user's Windows settings.
 */
#include <windows.h>

#include <string>

#include "common/time_format.h"
#include "platform/short_time.h"

namespace quibex {

std::string format_short_time(std::chrono::system_clock::time_point when) {
    wchar_t pattern[80] = {0};
    DWORD size = sizeof pattern;
    const LONG rc = RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\International", L"sShortTime",
                                 RRF_RT_REG_SZ, nullptr, pattern, &size);
    // A capital H, as in "HH:mm", marks a 24-hour pattern; "h:mm tt" or a failed read falls
    // through to the 12-hour form.
    if (rc == ERROR_SUCCESS && std::wstring(pattern).find(L'H') != std::wstring::npos) {
        return format_local(when, "%H:%M");
    }
    // 12-hour clock with the hour not padded: "2:05 PM".
    std::string text = format_local(when, "%I:%M %p");
    if (!text.empty() && text[0] == '0')
        text.erase(0, 1);
    return text;
}

}  // namespace quibex
