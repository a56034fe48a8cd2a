#pragma once

namespace quibex {

// Sends Qt's messages to the program's log instead of the terminal, for the whole process (the
// web sign-in window's module included, which shares the handler). Qt and its web engine print
// debug and info blocks through the same channel as their warnings (the engine's GL report on
// every window start); those become debug lines, warnings stay warnings. With
// QUIBEX_CONSOLE_DEBUG on, Qt keeps printing everything itself.
void route_qt_messages_to_log();

}  // namespace quibex
