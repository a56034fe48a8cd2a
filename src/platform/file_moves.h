#pragma once

#include <filesystem>
#include <system_error>

namespace quibex {

// Renames `from` to `to` unless `to` exists; never replaces a file. Errors land in `ec`
// (file_exists when the target is taken).
void rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::error_code& ec);

// Moves a file the way the pipeline moves every file: a rename first, then, where a rename
// cannot work (another file system), a copy followed by deleting the source. The target is
// never overwritten. Throws std::filesystem::filesystem_error when both ways fail.
void move_file(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace quibex
