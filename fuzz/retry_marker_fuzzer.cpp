// The retry-marker functions on any name, attempt number and stamp: a marker inserted and then
// cleaned gives the name back and tells its attempt number; cleaning only ever removes a
// "retry" prefix.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/strings.h"
#include "fuzz_check.h"
#include "pipeline/retry_marker.h"

using quibex::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5)
        return 0;
    // Four bytes of attempt number, then "<stamp>\0<name>" (no "\0": no stamp).
    const std::uint32_t raw =
        static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
        static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
    const int n = static_cast<int>(raw & 0x7fffffffu);
    const std::string rest(reinterpret_cast<const char*>(data + 4), size - 4);
    std::string stamp;
    std::string name = rest;
    if (const auto zero = rest.find('\0'); zero != std::string::npos) {
        stamp = rest.substr(0, zero);
        name = rest.substr(zero + 1);
    }
    // A stamp holds neither "." nor "_".
    stamp.erase(
        std::remove_if(stamp.begin(), stamp.end(), [](char c) { return c == '.' || c == '_'; }),
        stamp.end());

    const std::string marked = quibex::insert_retry_marker(name, n, stamp);
    check(quibex::clean_retry_marker(marked) == name,
          "insert then clean does not give the name back: " + marked);
    const int expected = n > 999999999 ? 999999999 : n;
    check(quibex::retry_attempt(marked) == expected, "wrong attempt number read from " + marked);

    // On any name: cleaning removes a prefix that starts with "retry", or nothing.
    const std::string cleaned = quibex::clean_retry_marker(rest);
    check(rest.ends_with(cleaned), "cleaning changed more than a prefix");
    if (cleaned != rest) {
        check(quibex::to_lower(rest.substr(0, 5)) == "retry", "removed something else");
        check(rest.substr(rest.size() - cleaned.size() - 2, 2) == "__",
              "the removed prefix does not end in two underscores");
    } else {
        check(quibex::retry_attempt(rest) == 0, "an attempt number without marker");
    }
    (void)quibex::make_perfile_folder_name(rest);
    return 0;
}
