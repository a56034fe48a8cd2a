/*
 * Checks a recorded path in two stages: its spelling must lead below one of two known subtrees of
 * the upload root, then each folder on the way is looked up on disk.
 */
#include "pipeline/recorded_folder.h"

#include "common/path_text.h"
#include "common/strings.h"

namespace quibex {

namespace fs = std::filesystem;

std::optional<fs::path> accepted_recorded_folder(const fs::path& base_path,
                                                 const std::string& original_path) {
    if (original_path.empty())
        return std::nullopt;
    const fs::path folder = utf8_path(original_path).parent_path().lexically_normal();
    if (!folder.is_absolute())
        return std::nullopt;
    fs::path root = base_path.lexically_normal();
    // A base path ending in a separator has an empty last part, which would hide the name tested
    // next.
    if (!root.has_filename())
        root = root.parent_path();
    // Both "/data" and "/data/FTPS" as base give the root "/data".
    if (iequals(path_utf8(root.filename()), "FTPS"))
        root = root.parent_path();
    const fs::path relative = folder.lexically_relative(root);
    std::vector<fs::path> parts(relative.begin(), relative.end());
    if (!parts.empty() && parts.back().empty())
        parts.pop_back();  // a trailing separator
    // The size tests demand a folder below the subtree: "Upload Folders/A" passes, "Upload
    // Folders" alone does not.
    const bool in_uploads = parts.size() >= 2 && parts[0] == "Upload Folders";
    const bool in_ftps_out = parts.size() >= 3 && parts[0] == "FTPS" && parts[1] == "Out";
    if (!in_uploads && !in_ftps_out)
        return std::nullopt;
    // Every step below the root must be a real folder: a link could lead anywhere.
    fs::path current = root;
    for (const auto& part : parts) {
        if (part == "." || part == ".." || part.empty())
            return std::nullopt;
        current /= part;
        std::error_code ec;
        // symlink_status does not follow links, so a link to a folder is not a directory here.
        const auto status = fs::symlink_status(current, ec);
        if (ec || !fs::is_directory(status))
            return std::nullopt;
    }
    return current;
}

}  // namespace quibex
