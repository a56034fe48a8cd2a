#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quibex::test {

// Where the files of an upload root lie, told apart by content (SHA-256), so that a file is
// followed through renames, retry markers and the trees.
enum class Place { Source, Staging, Backup, Failed, Unsupported, Elsewhere };

struct Sighting {
    Place place;
    std::filesystem::path path;
};

struct UploadTree {
    std::filesystem::path root;         // the upload root
    std::filesystem::path backup_root;  // root / "backup" unless configured elsewhere
};

struct Census {
    // Every file that is not a record of the pipeline, by digest.
    std::multimap<std::string, Sighting> by_digest;
    // Staging records whose file is gone.
    std::vector<std::filesystem::path> stale_records;

    std::vector<Sighting> sightings(const std::string& digest) const;
};

Census take_census(const UploadTree& tree);

// One letter for where an input file lies, given the path it was dropped at:
//   B the backup tree under its own name     T the staging area
//   F the Failed tree                         U the Unsupported tree
//   S its source folder as dropped            1-9 its source folder with retry marker N
//   ! nowhere (lost)    + more than once    ? somewhere else or under another name
char place_letter(const std::vector<Sighting>& sightings, const std::filesystem::path& dropped_at);

}  // namespace quibex::test
