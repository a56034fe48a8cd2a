#include <windows.h>

#include "platform/terminal_output.h"

namespace quibex::platform {

bool stdout_is_terminal() {
    // A console answers GetConsoleMode; a file, a pipe or the NUL device does not.
    DWORD mode = 0;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    return out != nullptr && out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode) != 0;
}

}  // namespace quibex::platform
