#pragma once

#include <filesystem>

#include "common/clock.h"

namespace quibex {

// Attaches the daily log file "quibex-YYYY-MM-DD.log" (UTC date) in `log_dir` (created when its
// parent exists; else the working folder is used), purges log files older than 30 days there
// and sets the info threshold. Never fails. Returns the path of the attached file, or an empty
// path when only the console remains.
std::filesystem::path init_logging(const std::filesystem::path& log_dir,
                                   const Clock& clock = *system_clock());

}  // namespace quibex
