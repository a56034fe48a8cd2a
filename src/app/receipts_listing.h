#pragma once

#include <ostream>

#include "app/command_line.h"

namespace quibex {

// --receipts [--since YYYY-MM-DD] [--json]: the receipts of delivered files, a table by default
// or one JSON object per line. Damaged lines are passed over with a warning on `err`.
int run_receipts_listing(const CommandLine& cl, std::ostream& out, std::ostream& err);

}  // namespace quibex
