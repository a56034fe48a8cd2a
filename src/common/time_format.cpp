/*
 * Converts time points to text, in local time or UTC, and local text back to time points. Both
 * directions pass through a broken-down std::tm and take the format codes of put_time and
 * get_time.
 */
#include "common/time_format.h"

#include <ctime>
#include <iomanip>
#include <sstream>

namespace quibex {

namespace {

std::tm to_tm(std::chrono::system_clock::time_point when, bool utc) {
    std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
#ifdef _WIN32
    // The Windows functions take the destination first, the POSIX ones the source. Both fill the
    // caller's tm, so threads share no static buffer.
    if (utc) {
        gmtime_s(&tm, &t);
    } else {
        localtime_s(&tm, &t);
    }
#else
    if (utc) {
        gmtime_r(&t, &tm);
    } else {
        localtime_r(&t, &tm);
    }
#endif
    return tm;
}

std::string format_tm(const std::tm& tm, const std::string& format) {
    std::ostringstream out;
    out << std::put_time(&tm, format.c_str());
    return out.str();
}

}  // namespace

std::string format_local(std::chrono::system_clock::time_point when, const std::string& format) {
    return format_tm(to_tm(when, false), format);
}

std::string format_utc(std::chrono::system_clock::time_point when, const std::string& format) {
    return format_tm(to_tm(when, true), format);
}

std::optional<std::chrono::system_clock::time_point> parse_local(const std::string& text,
                                                                 const std::string& format) {
    std::tm tm{};
    std::istringstream in(text);
    in >> std::get_time(&tm, format.c_str());
    // Tested before std::ws, which may set failbit itself once the text is used up.
    if (in.fail())
        return std::nullopt;
    in >> std::ws;
    // Trailing blanks pass, other leftovers do not: with "%Y-%m-%d", "2024-05-01 " goes on and
    // "2024-05-01x" gives nullopt.
    if (!in.eof())
        return std::nullopt;
    // -1 lets mktime work out whether daylight saving applies; the 0 from the initialisation would
    // declare standard time and shift summer times.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1))
        return std::nullopt;
    return std::chrono::system_clock::from_time_t(t);
}

}  // namespace quibex
