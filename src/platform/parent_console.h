#pragma once

namespace quibex::platform {

// The Windows executable is a windowed program, so that no console window flashes up when it
// is double-clicked or started with the session; such a program gets no console of its own.
// When it was started from a terminal, this sends its console lines there (an output that is
// already redirected to a file or a pipe stays as it is). Nothing happens on Linux.
void use_parent_console();

}  // namespace quibex::platform
