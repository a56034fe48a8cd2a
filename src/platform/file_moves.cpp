#include "platform/file_moves.h"

namespace quibex {

namespace fs = std::filesystem;

void move_file(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    rename_no_replace(from, to, ec);
    if (!ec)
        return;
    if (ec == std::errc::file_exists || fs::exists(to)) {
        throw fs::filesystem_error("target exists", from, to,
                                   std::make_error_code(std::errc::file_exists));
    }
    // A copy that refuses to replace, then the source goes. If deleting the source fails, the
    // copy is taken back so the file exists exactly once.
    try {
        fs::copy_file(from, to, fs::copy_options::none);
    } catch (const fs::filesystem_error& e) {
        // A copy that broke off (a full disk) leaves a truncated file behind; it is ours, since
        // the copy refuses an existing target, and must not pass for the file.
        if (e.code() != std::errc::file_exists) {
            std::error_code ignored;
            fs::remove(to, ignored);
        }
        throw;
    }
    std::error_code remove_ec;
    fs::remove(from, remove_ec);
    if (remove_ec) {
        std::error_code ignored;
        fs::remove(to, ignored);
        throw fs::filesystem_error("cannot remove source after copy", from, to, remove_ec);
    }
}

}  // namespace quibex
