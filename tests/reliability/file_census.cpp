/*
 * Takes stock of where files lie: take_census walks the upload root, sorts each file into a Place
 * by its path and enters it under its SHA-256. sightings() then gives the places of one content,
 * and place_letter reduces them to a letter, judged against the path the file was dropped at.
 * Files with equal content share a digest and so count as copies of one file.
 */
#include "file_census.h"

#include "common/sha256.h"
#include "pipeline/retry_marker.h"

namespace quibex::test {

namespace fs = std::filesystem;

namespace {

// Compares the paths as text, without touching the disk: /r/System/temp/x relative to
// /r/System/Failed starts with "..", so it is outside. A folder counts as below itself, since the
// result is then ".".
bool is_below(const fs::path& path, const fs::path& folder) {
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

std::vector<Sighting> Census::sightings(const std::string& digest) const {
    std::vector<Sighting> out;
    auto [first, last] = by_digest.equal_range(digest);
    for (auto it = first; it != last; ++it)
        out.push_back(it->second);
    return out;
}

Census take_census(const UploadTree& tree) {
    const fs::path staging = tree.root / "System" / "temp";
    const fs::path failed = tree.root / "System" / "Failed";
    const fs::path unsupported = tree.root / "Unsupported Files";
    Census census;
    auto visit = [&](const fs::path& top) {
        std::error_code ec;
        if (!fs::exists(top, ec))
            return;
        for (auto it = fs::recursive_directory_iterator(top); it != fs::end(it); ++it) {
            if (!it->is_regular_file())
                continue;
            const fs::path& path = it->path();
            const std::string name = path.filename().string();
            Place place = Place::Source;
            // The first match wins, so staging and Failed come before System, which contains them.
            // What matches none stays Source, even outside the upload folders.
            if (is_below(path, tree.backup_root)) {
                place = Place::Backup;
            } else if (is_below(path, staging)) {
                place = Place::Staging;
            } else if (is_below(path, failed)) {
                place = Place::Failed;
            } else if (is_below(path, unsupported)) {
                place = Place::Unsupported;
            } else if (path == tree.root / "System" / "metrics.json" ||
                       is_below(path, tree.root / "receipts")) {
                continue;
            } else if (is_below(path, tree.root / "System")) {
                place = Place::Elsewhere;
            }
            if (name == "metadata.json" &&
                (place == Place::Backup || place == Place::Failed || place == Place::Unsupported))
                continue;
            if (place == Place::Staging && name.ends_with(".metadata")) {
                // 9 is the length of ".metadata": b.pdf.metadata belongs to b.pdf.
                const fs::path partner = path.parent_path() / name.substr(0, name.size() - 9);
                if (!fs::exists(partner, ec))
                    census.stale_records.push_back(path);
                continue;
            }
            census.by_digest.emplace(sha256_file_hex(path), Sighting{place, path});
        }
    };
    visit(tree.root);
    // A backup tree inside the root was already walked; a second walk would list its files twice
    // and give '+'.
    if (!is_below(tree.backup_root, tree.root))
        visit(tree.backup_root);
    return census;
}

char place_letter(const std::vector<Sighting>& sightings, const fs::path& dropped_at) {
    if (sightings.empty())
        return '!';
    if (sightings.size() > 1)
        return '+';
    const Sighting& s = sightings.front();
    const std::string name = s.path.filename().string();
    const std::string cleaned = clean_retry_marker(name);
    const bool own_name = cleaned == dropped_at.filename().string();
    switch (s.place) {
        case Place::Backup:
            return own_name ? 'B' : '?';
        case Place::Staging:
            return 'T';
        case Place::Failed:
            return own_name ? 'F' : '?';
        case Place::Unsupported:
            return 'U';
        case Place::Source: {
            if (!own_name || s.path.parent_path() != dropped_at.parent_path())
                return '?';
            // The letter has room for one digit: attempt 3 gives '3', 10 gives '?'. Attempt 0
            // gives 'S' only if cleaning leaves the name unchanged.
            const int attempt = retry_attempt(name);
            if (attempt == 0)
                return name == cleaned ? 'S' : '?';
            return attempt <= 9 ? static_cast<char>('0' + attempt) : '?';
        }
        case Place::Elsewhere:
            return '?';
    }
    return '?';
}

}  // namespace quibex::test
