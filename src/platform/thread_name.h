#pragma once

#include <string>

namespace quibex {

// Names the calling thread for debuggers and process listings; best effort, never fails.
void set_current_thread_name(const std::string& name);

}  // namespace quibex
