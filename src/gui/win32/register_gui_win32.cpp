#include "gui/register_gui.h"

namespace quibex {

// The Win32 tray is not part of this build yet: the tray run says so and points to --headless.
void register_gui() {}

}  // namespace quibex
