/*
 * Searches a folder tree for the metadata.json whose filename field matches and returns it parsed.
 */
#include "quarantine_record.h"

#include "temp_dir.h"

namespace quibex::test {

namespace fs = std::filesystem;

nlohmann::json quarantine_record(const fs::path& failed_root, const std::string& filename) {
    for (auto it = fs::recursive_directory_iterator(failed_root); it != fs::end(it); ++it) {
        if (it->path().filename() != "metadata.json")
            continue;
        auto record = nlohmann::json::parse(read_file(it->path()));
        // On a record without this key, [] inserts a null, which equals no name, so the search
        // goes on.
        if (record["filename"] == filename)
            return record;
    }
    return nullptr;
}

}  // namespace quibex::test
