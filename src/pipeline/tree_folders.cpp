/*
 * Picks names that do not collide, for documents beside their record and for new folders.
 */
#include "pipeline/tree_folders.h"

#include "common/path_text.h"
#include "common/strings.h"

namespace quibex {

namespace fs = std::filesystem;

std::string stored_document_name(const std::string& cleaned) {
    return iequals(cleaned, TREE_RECORD_NAME) ? "document_" + cleaned : cleaned;
}

fs::path create_unique_folder(const fs::path& parent, const std::string& name) {
    fs::create_directories(parent);
    for (int k = 0;; ++k) {
        // Creating the folder is itself the test for a free name, so two processes cannot both get
        // it; other errors throw and end the loop.
        const fs::path candidate =
            parent / utf8_path(k == 0 ? name : name + "_" + std::to_string(k));
        // create_directory answers false, without error, only when the name was taken.
        if (fs::create_directory(candidate))
            return candidate;
    }
}

}  // namespace quibex
