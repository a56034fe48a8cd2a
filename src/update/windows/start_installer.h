#pragma once

#include <filesystem>

namespace quibex {

// Starts the installer as a program of its own: no shell (so no file association or verb can
// choose what runs), no arguments, no inherited handles, not waited for. Throws
// std::runtime_error "cannot start <path> (error <code>)" when Windows refuses.
void start_installer(const std::filesystem::path& installer);

}  // namespace quibex
