/*
 * Tells whether standard output goes to a terminal.
 */
#include <unistd.h>

#include "platform/terminal_output.h"

namespace quibex::platform {

bool stdout_is_terminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

}  // namespace quibex::platform
