/*
 * Checks the clock text for several short-time patterns, each set in a registry sandbox of its own
 * so that the user's settings play no part.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "platform/short_time.h"
#include "registry_sandbox.h"

namespace quibex {
namespace {

const std::wstring international = L"Control Panel\\International";

// Builds 2 January 2026 at the given local time; the -1 lets mktime work out daylight saving
// itself.
std::chrono::system_clock::time_point local_time(int hour, int minute) {
    std::tm parts{};
    parts.tm_year = 2026 - 1900;
    parts.tm_mon = 0;
    parts.tm_mday = 2;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&parts));
}

TEST(ShortTimeTest, ClockStyleFollowsTheUsersShortTimePattern) {
    struct Case {
        const wchar_t* pattern;  // nullptr: no value
        int hour;
        int minute;
        const char* expected;
    };
    // The pattern decides between 24 and 12 hours, not the digits of the hour: "H:mm" still gives
    // 09:07 and "hh:mm tt" gives 9:07 AM. Without a value the 12-hour form is expected.
    const Case cases[] = {
        {L"HH:mm", 14, 5, "14:05"},      {L"H:mm", 9, 7, "09:07"},
        {L"h:mm tt", 14, 5, "2:05 PM"},  {L"hh:mm tt", 9, 7, "9:07 AM"},
        {L"h:mm tt", 0, 30, "12:30 AM"}, {L"h:mm tt", 12, 0, "12:00 PM"},
        {nullptr, 14, 5, "2:05 PM"},
    };
    for (const auto& c : cases) {
        test::RegistrySandbox registry;
        if (c.pattern != nullptr)
            registry.set_string(international, L"sShortTime", c.pattern);
        EXPECT_EQ(format_short_time(local_time(c.hour, c.minute)), c.expected)
            << (c.pattern ? "pattern set" : "no pattern") << " at " << c.hour << ":" << c.minute;
    }
}

}  // namespace
}  // namespace quibex
