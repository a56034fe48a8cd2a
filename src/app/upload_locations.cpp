#include "app/upload_locations.h"

#include "common/path_text.h"
#include "common/strings.h"
#include "config/config_store.h"
#include "pipeline/receipt_book.h"

namespace quibex {

namespace fs = std::filesystem;

fs::path upload_root(const ConfigStore& config) {
    fs::path root = utf8_path(config.get_base_path());
    fs::path last = root.filename();
    if (last.empty())
        last = root.parent_path().filename();
    if (iequals(path_utf8(last), "ftps"))
        root = (root.filename().empty() ? root.parent_path() : root).parent_path();
    return root;
}

fs::path location_folder(const ConfigStore& config, const std::string& location) {
    const fs::path root = upload_root(config);
    // The backup tree is where the pipeline writes it: on a case-sensitive file system a
    // literal "Backup" would open an empty folder beside the real "backup".
    if (location == "backup")
        return root / utf8_path(config.get(key::backup_dir_name, "backup"));
    if (location == "failed")
        return root / "System" / "Failed";
    if (location == "unsupported")
        return root / "Unsupported Files";
    // Where the pipeline writes them: below the base path itself, even one named "FTPS".
    if (location == "receipts")
        return receipts_folder(utf8_path(config.get_base_path()));
    if (location == "ftps")
        return root / "FTPS" / "Out";
    return root / "Upload Folders" / "ToVorsel";
}

}  // namespace quibex
