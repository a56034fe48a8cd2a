#pragma once

#include "command_line.h"

namespace quibex::devserver {

// Binds 127.0.0.1, prints "listening on <url>" as the first line on stdout, and serves until
// SIGINT or SIGTERM. Returns the process exit status: 0 after a signal, 1 when it cannot start.
int run_server(const CommandLine& line);

}  // namespace quibex::devserver
