#pragma once

namespace quibex {

// The UI self-test's toolkit check on Win32: a top-level window made, hidden, one round of the
// message queue, destroyed. Throws std::runtime_error when that fails.
void win32_toolkit_window_check();

}  // namespace quibex
