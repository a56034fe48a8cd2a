#pragma once

#include <filesystem>
#include <string>

namespace quibex::devserver {

// The n-th alternative of a taken name: "report.pdf" -> "report (1).pdf"; a name without an
// extension (or a dot file) gets the number at its end.
std::string numbered_name(const std::string& name, int n);

// Gives the finished temporary file `temp` its final name `name` in `folder` (created when
// missing), or the first free numbered name: an existing file is never overwritten, even by
// two uploads of the same name at the same moment. Returns the final path; throws on failure,
// leaving `temp` in place.
std::filesystem::path place_without_overwrite(const std::filesystem::path& temp,
                                              const std::filesystem::path& folder,
                                              const std::string& name);

}  // namespace quibex::devserver
