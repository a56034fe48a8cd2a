#pragma once

namespace quibex {

// The UI self-test's toolkit check on Qt: a top-level widget made, hidden, one round of events,
// destroyed. Throws std::runtime_error when Qt has no display to use.
void qt_toolkit_window_check();

}  // namespace quibex
