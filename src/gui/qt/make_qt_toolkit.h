#pragma once

#include "ui/toolkit.h"

namespace quibex::gui {

// The Qt toolkit. It lives in a module of its own (libquibex-toolkit.so) that the executable
// loads the first time a mode needs a window or the tray; the command-line modes never load Qt.
// Not named make_toolkit: the executable, which exports its symbols to the module, defines that
// one, and the module's calls would reach the executable's.
Toolkit make_qt_toolkit();

}  // namespace quibex::gui

// What the executable looks up in the module.
extern "C" void quibex_make_qt_toolkit(quibex::Toolkit* toolkit);
