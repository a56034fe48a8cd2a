#pragma once

#include <string>

namespace quibex {

// One of this program's own modules (the window toolkit, the web sign-in window): a shared
// object beside the executable (the build tree), else in the installed layout's library folder
// (`../lib/vorsel-quibex/`). It is loaded for good: its code runs until the process ends.
struct PrivateModule {
    void* entry = nullptr;   // the entry point, when the module loaded
    std::string error;       // why not, when the module is there but would not load
    std::string looked_for;  // the places looked at, when it is nowhere
};

// Loads `file_name` and looks up `entry_point` in it. Not cached: each caller keeps its own.
PrivateModule load_private_module(const char* file_name, const char* entry_point);

}  // namespace quibex
