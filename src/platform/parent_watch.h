#pragma once

namespace quibex::platform {

// Ties a window process to the tray that started it: when the tray is gone, however it ended
// (a kill, a crash, a lost session), the window ends too, so that no leftover window confuses
// the user or the next start. Called once at the start of a window process.
void end_with_parent();

}  // namespace quibex::platform
