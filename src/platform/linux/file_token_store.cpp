/*
 * Stores the token as the whole content of one file, read and written byte for byte. No token is
 * represented by a missing or an empty file, and saving an empty token deletes the file. Failures
 * to open, remove or write surface as TokenStoreError.
 */
#include "platform/linux/file_token_store.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/file_lock.h"

namespace quibex {

namespace fs = std::filesystem;

std::optional<std::string> FileTokenStore::load() {
    std::error_code ec;
    if (!fs::exists(path_, ec))
        return std::nullopt;
    std::ifstream in(path_, std::ios::binary);
    if (!in)
        throw TokenStoreError("cannot read " + path_.string());
    std::ostringstream text;
    text << in.rdbuf();
    std::string token = text.str();
    if (token.empty())
        return std::nullopt;
    return token;
}

void FileTokenStore::save(const std::string& token) {
    std::error_code ec;
    if (token.empty()) {
        // Removing a file that is already gone sets no error, so clearing twice works.
        fs::remove(path_, ec);
        if (ec)
            throw TokenStoreError("cannot remove " + path_.string() + ": " + ec.message());
        return;
    }
    try {
        fs::create_directories(path_.parent_path());
        // The temporary file is created 0600, so the token is never readable by others.
        write_file_atomically(path_, token);
        // The atomic write carries over the mode of a file it replaces, so 0600 is set again.
        fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::replace);
    } catch (const fs::filesystem_error& e) {
        throw TokenStoreError(std::string("cannot write token file: ") + e.what());
    }
}

}  // namespace quibex
