#pragma once

#include <filesystem>
#include <string>

namespace quibex::devserver {

// Replaces `target` with `content` so that a reader (or a restarted server) sees either the old
// file or the new one, never a half-written one. Throws on failure, leaving the old file.
void write_file_atomically(const std::filesystem::path& target, const std::string& content);

}  // namespace quibex::devserver
