#pragma once

#include <filesystem>

namespace quibex {

// The path of `file` below `folder`; empty when it is not below it (or is the folder itself).
// Lexical first: the pipeline's files are spelled from the folder they were listed in, while
// resolving costs a readlink for every component of both paths, several times per file. Only a
// path spelled another way (through a link, with "..") is resolved to decide.
std::filesystem::path path_below(const std::filesystem::path& file,
                                 const std::filesystem::path& folder);

}  // namespace quibex
