/*
 * Hands out one shared real clock, created on the first call.
 */
#include "common/clock.h"

namespace quibex {

std::shared_ptr<Clock> system_clock() {
    static const auto clock = std::make_shared<SystemClock>();
    return clock;
}

}  // namespace quibex
