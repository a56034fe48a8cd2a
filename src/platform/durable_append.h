#pragma once

#include <filesystem>
#include <string>

namespace quibex {

// Appends `text` to the end of `path` (created when missing) and flushes it to the disk before
// returning, so a record written here survives a crash that follows at once. Throws
// std::filesystem::filesystem_error when the text cannot be written in full.
void append_durably(const std::filesystem::path& path, const std::string& text);

}  // namespace quibex
