/*
 * Builds the list of folders to watch and creates those that do not exist. Configured and standard
 * names become folders under FTPS/Out, in that order; every folder found under Upload Folders
 * follows, sorted by path.
 */
#include "pipeline/watched_directories.h"

#include <algorithm>

#include "common/path_text.h"
#include "common/strings.h"

namespace quibex {

namespace fs = std::filesystem;

std::vector<fs::path> get_upload_directories(const fs::path& base_path,
                                             const std::string& source_dirs) {
    fs::path root = base_path;
    // A base path of /data/FTPS and one of /data both give the root /data.
    if (iequals(path_utf8(base_path.filename()), "FTPS"))
        root = base_path.parent_path();
    fs::create_directories(root / "FTPS" / "Out");

    std::vector<std::string> names;
    if (!trim(source_dirs).empty()) {
        for (const auto& entry : split(source_dirs, ','))
            names.push_back(trim(entry));
    }
    // "Docs, ,distribution" gains only Distribution-Cache, as case is ignored; the blank entry is
    // skipped in the loops below.
    for (const char* standard : {"Distribution", "Distribution-Cache"}) {
        const bool present = std::any_of(
            names.begin(), names.end(), [&](const std::string& n) { return iequals(n, standard); });
        if (!present)
            names.emplace_back(standard);
    }

    std::vector<fs::path> result;
    for (const auto& name : names) {
        if (name.empty())
            continue;
        const fs::path dir = root / "FTPS" / "Out" / utf8_path(name);
        fs::create_directories(dir);
        result.push_back(dir);
    }
    const fs::path uploads = root / "Upload Folders";
    fs::create_directories(uploads);
    for (const auto& name : names) {
        if (name.empty())
            continue;
        fs::create_directories(uploads /
                               (iequals(name, "docs") ? fs::path("ToVorsel") : utf8_path(name)));
    }
    fs::create_directories(uploads / "ToVorsel");
    std::vector<fs::path> found;
    // Scanned after the folders above are created, so it finds those and any others added by hand.
    // The sort is needed because directory_iterator promises no order.
    for (const auto& entry : fs::directory_iterator(uploads)) {
        if (entry.is_directory())
            found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    result.insert(result.end(), found.begin(), found.end());
    return result;
}

}  // namespace quibex
