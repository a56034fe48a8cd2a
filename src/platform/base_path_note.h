#pragma once

#include <string>

namespace quibex::platform {

// Logs which upload root is used ("Using configured base_path: ..." or "Using default
// base_path: ..."), once per change: the pipeline asks for the root several times per file,
// and a line each time cost a busy cycle thousands of log writes.
void note_base_path(bool configured, const std::string& shown);

}  // namespace quibex::platform
