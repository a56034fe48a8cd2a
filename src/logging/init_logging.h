#pragma once

#include <filesystem>

#include "common/clock.h"

namespace quibex {

class ConfigFact;

// Attaches the daily log file ("logs/quibex-YYYY-MM-DD.log", UTC date) beside the store's
// user.ini, purges log files older than 30 days and sets the info threshold. Never fails.
// Returns the path of the attached file, or an empty path when only the console remains.
std::filesystem::path init_logging(const ConfigFact* store, const Clock& clock = *system_clock());

}  // namespace quibex
