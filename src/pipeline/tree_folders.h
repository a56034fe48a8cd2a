#pragma once

#include <filesystem>
#include <string>

namespace quibex {

// The record beside each file in the backup, Unsupported and Failed trees. Stored trees and
// their readers know it by this name, so it never changes.
inline constexpr const char* TREE_RECORD_NAME = "metadata.json";

// The name a document takes in its per-file folder. A document called like the record (in any
// case, as Windows compares names) would be replaced by it, so it is stored under another name;
// readers find it from the record's "filename" through this same function.
std::string stored_document_name(const std::string& cleaned);

// Creates `parent/name` (and missing parents) as a folder no one else has: when the name is
// taken, "name_1", "name_2", ... Two events in one clock tick, or a clock that stepped back,
// thus never share a folder. Throws std::filesystem::filesystem_error.
std::filesystem::path create_unique_folder(const std::filesystem::path& parent,
                                           const std::string& name);

}  // namespace quibex
