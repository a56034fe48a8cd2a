#pragma once

#include "ui/toolkit.h"

namespace quibex::gui {

// The toolkit of this build: Qt on Linux, Win32 on Windows. Each build links one definition.
Toolkit make_toolkit();

}  // namespace quibex::gui
