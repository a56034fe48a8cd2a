/*
 * Asks statx for the birth time and joins its seconds and nanoseconds into one time point.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/file_times.h"

namespace quibex {

std::optional<std::chrono::system_clock::time_point> file_creation_time(
    const std::filesystem::path& path) {
    struct statx info {};
    // The call can succeed without a birth time, so the returned mask is checked too.
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &info) != 0 ||
        (info.stx_mask & STATX_BTIME) == 0) {
        return std::nullopt;
    }
    return std::chrono::system_clock::time_point(std::chrono::seconds(info.stx_btime.tv_sec) +
                                                 std::chrono::nanoseconds(info.stx_btime.tv_nsec));
}

}  // namespace quibex
