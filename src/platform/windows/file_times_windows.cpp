/*
 * Reads a file's creation time from its attributes, without opening it, and gives no value when
 * they cannot be read.
 */
#include <windows.h>

#include "platform/file_times.h"

namespace quibex {

std::optional<std::chrono::system_clock::time_point> file_creation_time(
    const std::filesystem::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.wstring().c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    ULARGE_INTEGER ticks;
    ticks.LowPart = data.ftCreationTime.dwLowDateTime;
    ticks.HighPart = data.ftCreationTime.dwHighDateTime;
    // 100-ns ticks since 1601-01-01; the Unix epoch is 11644473600 s later.
    const long long since_unix =
        static_cast<long long>(ticks.QuadPart / 10) - 11644473600LL * 1000000LL;
    // Ten ticks make a microsecond: 116444736000000000 ticks come out as 0, and earlier times as
    // negative.
    return std::chrono::system_clock::time_point(std::chrono::microseconds(since_unix));
}

}  // namespace quibex
