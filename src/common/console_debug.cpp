/*
 * Reads the debug switch from the environment anew on each call.
 */
#include "common/console_debug.h"

#include <cstdlib>

#include "common/strings.h"

namespace quibex {

bool console_debug_enabled() {
    const char* value = std::getenv("QUIBEX_CONSOLE_DEBUG");
    // An unset variable is null, which must not become a string_view.
    return value != nullptr && switch_on(value);
}

}  // namespace quibex
