#include "pipeline/retry_marker.h"

#include <cstdio>

#include "common/strings.h"
#include "common/time_format.h"
#include "pipeline/companion_name.h"
#include "pipeline/name_fit.h"

namespace quibex {

namespace {

// Room is left for "_HH-MM-SS_ffffff" and the counter of a taken folder name.
constexpr std::size_t kMaxFolderBase = MAX_NAME_BYTES - 32;

// Length of the marker at the start of `name` and its attempt number, or 0 when there is none.
std::size_t marker_length(const std::string& name, int* attempt) {
    if (name.size() < 8 || to_lower(name.substr(0, 5)) != "retry")
        return 0;
    std::size_t i = 5;
    const std::size_t digits_start = i;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9')
        ++i;
    if (i == digits_start)
        return 0;
    const std::string digits = name.substr(digits_start, i - digits_start);
    if (i < name.size() && name[i] == '_' && (i + 1 >= name.size() || name[i + 1] != '_')) {
        // "_<stamp>": a stamp holds neither "." nor "_".
        std::size_t j = i + 1;
        while (j < name.size() && name[j] != '_' && name[j] != '.')
            ++j;
        if (j == i + 1)
            return 0;
        i = j;
    }
    if (name.compare(i, 2, "__") != 0)
        return 0;
    if (attempt != nullptr) {
        *attempt = digits.size() > 9 ? 999999999 : std::stoi(digits);
    }
    return i + 2;
}

std::string micros(std::chrono::system_clock::time_point when) {
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count() %
        1000000;
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%06lld",
                  static_cast<long long>(us < 0 ? us + 1000000 : us));
    return buffer;
}

}  // namespace

std::string insert_retry_marker(const std::string& filename, std::optional<int> n,
                                const std::string& timestamp) {
    std::string marker = "retry" + std::to_string(n.value_or(1));
    if (!timestamp.empty())
        marker += "_" + timestamp;
    return marker + "__" + filename;
}

std::string insert_fitting_retry_marker(const std::string& filename, int n,
                                        const std::string& timestamp) {
    const std::string marker = insert_retry_marker("", n, timestamp);
    // A document and its companion are cut to the same room, the companion's suffix set aside,
    // so that a shortened pair still pairs up: "<d>" and "<d>.dx_" for the same "<d>". A lone
    // document is therefore shortened a few bytes early; the result is stable all the same.
    const std::size_t room = MAX_NAME_BYTES - marker.size() - COMPANION_SUFFIX.size();
    if (is_companion_name(filename)) {
        const std::size_t stem = filename.size() - COMPANION_SUFFIX.size();
        return marker + fit_name(filename.substr(0, stem), room) + filename.substr(stem);
    }
    return marker + fit_name(filename, room);
}

std::string clean_retry_marker(const std::string& filename) {
    const std::size_t length = marker_length(filename, nullptr);
    return length == 0 ? filename : filename.substr(length);
}

int retry_attempt(const std::string& filename) {
    int attempt = 0;
    return marker_length(filename, &attempt) == 0 ? 0 : attempt;
}

std::string time_with_micros(std::chrono::system_clock::time_point when) {
    return format_local(when, "%H-%M-%S") + "_" + micros(when);
}

std::string datetime_with_micros(std::chrono::system_clock::time_point when) {
    return format_local(when, "%Y-%m-%d %H:%M:%S") + "." + micros(when);
}

std::string make_perfile_folder_name(const std::string& filename,
                                     std::chrono::system_clock::time_point when) {
    const auto dot = filename.find('.');
    const std::string base = dot == std::string::npos ? filename : filename.substr(0, dot);
    return utf8_prefix(base, kMaxFolderBase) + "_" + time_with_micros(when);
}

}  // namespace quibex
