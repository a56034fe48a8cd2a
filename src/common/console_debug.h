#pragma once

namespace quibex {

// Whether the terminal gets the developer's dumps: the toolkit's own debug messages and the
// service's answers that only a developer reads. Off unless QUIBEX_CONSOLE_DEBUG is "1",
// "true", "yes" or "on" (any case); the log file keeps them either way where they matter.
bool console_debug_enabled();

}  // namespace quibex
