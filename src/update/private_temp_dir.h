#pragma once

#include <filesystem>
#include <string_view>

namespace quibex {

// Creates a new folder `parent`/<prefix><random> that only the current user may open
// (mode 0700; on Windows a protected access list naming the user alone) and returns it.
// Never reuses an existing folder. Throws std::filesystem::filesystem_error.
std::filesystem::path create_private_temp_dir(const std::filesystem::path& parent,
                                              std::string_view prefix);

}  // namespace quibex
