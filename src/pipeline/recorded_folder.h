#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quibex {

// The folder of a path taken from a pipeline record ("original_path"), when a file may be
// moved there: an existing folder below "Upload Folders" or "FTPS/Out" of the upload root of
// `base_path`, reached without passing through a link. Records lie in folders other local
// users may write to, so their contents must never steer a file elsewhere; and a folder that
// is gone is not made again, since no one would watch it.
std::optional<std::filesystem::path> accepted_recorded_folder(
    const std::filesystem::path& base_path, const std::string& original_path);

}  // namespace quibex
