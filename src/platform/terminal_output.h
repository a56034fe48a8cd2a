#pragma once

namespace quibex::platform {

// Whether standard output is a terminal (a console on Windows), not a file or a pipe: only
// then is a line redrawn in place worth drawing.
bool stdout_is_terminal();

}  // namespace quibex::platform
