/*
 * Moves a finished temporary file to its final name by hard-linking it there and then removing the
 * temporary name, trying numbered names while the wanted one is taken.
 */
#include "file_placement.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace quibex::devserver {

std::string numbered_name(const std::string& name, int n) {
    const auto suffix = " (" + std::to_string(n) + ")";
    // Only the last dot counts: "a.tar.gz" with 2 becomes "a.tar (2).gz", while ".env" has its dot
    // at 0 and becomes ".env (2)".
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

std::filesystem::path place_without_overwrite(const std::filesystem::path& temp,
                                              const std::filesystem::path& folder,
                                              const std::string& name) {
    std::filesystem::create_directories(folder);
    for (int n = 0; n < 10000; ++n) {
        const auto target = folder / (n == 0 ? name : numbered_name(name, n));
        // link() fails with EEXIST instead of replacing, which makes the check and the claim of
        // the name one step; rename() would silently overwrite.
        if (::link(temp.c_str(), target.c_str()) == 0) {
            ::unlink(temp.c_str());
            return target;
        }
        // Only a taken name is worth another try; other errors, such as a folder on another file
        // system (EXDEV), end the search.
        if (errno != EEXIST) {
            throw std::runtime_error("cannot store " + target.string() + ": " +
                                     std::strerror(errno));
        }
    }
    throw std::runtime_error("no free name for " + name + " in " + folder.string());
}

}  // namespace quibex::devserver
