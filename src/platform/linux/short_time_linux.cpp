/*
 * Formats a time of day as the current locale prefers.
 */
#include <langinfo.h>

#include <cstring>

#include "common/time_format.h"
#include "platform/short_time.h"

namespace quibex {

std::string format_short_time(std::chrono::system_clock::time_point when) {
    try {
        const char* am = nl_langinfo(AM_STR);
        // A locale without AM text uses the 24-hour clock: `14:05` instead of `02:05 PM`.
        const bool twelve_hour = am != nullptr && std::strlen(am) > 0;
        return format_local(when, twelve_hour ? "%I:%M %p" : "%H:%M");
    } catch (...) {
        return format_local(when, "%I:%M %p");
    }
}

}  // namespace quibex
