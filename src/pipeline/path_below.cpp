/*
 * Decides whether one path lies below another, first by spelling and then, if that fails, by the
 * resolved paths.
 */
#include "pipeline/path_below.h"

namespace quibex {

namespace fs = std::filesystem;

namespace {

fs::path lexically_below(const fs::path& file, const fs::path& folder) {
    const fs::path relative = file.lexically_normal().lexically_relative(folder.lexically_normal());
    // The relative path is "." for the folder itself, starts with ".." outside it, and is empty
    // across different roots.
    if (relative.empty() || *relative.begin() == ".." || *relative.begin() == ".")
        return {};
    return relative;
}

}  // namespace

fs::path path_below(const fs::path& file, const fs::path& folder) {
    if (fs::path relative = lexically_below(file, folder); !relative.empty())
        return relative;
    std::error_code ec;
    // weakly_canonical also accepts a path whose last parts do not exist.
    const fs::path resolved_file = fs::weakly_canonical(file, ec);
    if (ec)
        return {};
    const fs::path resolved_folder = fs::weakly_canonical(folder, ec);
    if (ec)
        return {};
    return lexically_below(resolved_file, resolved_folder);
}

}  // namespace quibex
