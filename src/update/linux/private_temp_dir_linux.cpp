#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "update/private_temp_dir.h"
#include "update/random_suffix.h"

namespace quibex {

namespace fs = std::filesystem;

fs::path create_private_temp_dir(const fs::path& parent, std::string_view prefix) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = parent / (std::string(prefix) + random_suffix());
        // mkdir fails on an existing name, so a folder prepared by someone else is never used.
        if (::mkdir(candidate.c_str(), 0700) == 0)
            return candidate;
        if (errno != EEXIST) {
            throw fs::filesystem_error("cannot create a private folder", candidate,
                                       std::error_code(errno, std::generic_category()));
        }
    }
    throw fs::filesystem_error("cannot create a private folder", parent,
                               std::make_error_code(std::errc::file_exists));
}

}  // namespace quibex
