#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quibex::fuzz {

// A property that does not hold: print what was found and abort, so libFuzzer keeps the input.
[[noreturn]] inline void property_failed(const std::string& what) {
    std::fprintf(stderr, "PROPERTY FAILED: %s\n", what.c_str());
    std::abort();
}

inline void check(bool holds, const std::string& what) {
    if (!holds)
        property_failed(what);
}

}  // namespace quibex::fuzz
