#include "platform/temporary_name.h"

#include <random>

namespace quibex {

std::uint32_t temporary_name_number() {
    // Seeded once per thread: a random_device per call asked the system for entropy each time.
    thread_local std::mt19937 generator{std::random_device{}()};
    return static_cast<std::uint32_t>(generator());
}

}  // namespace quibex
