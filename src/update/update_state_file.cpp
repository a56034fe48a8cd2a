/*
 * Reads and updates a JSON object kept in a file that several processes share. An update takes the
 * lock, reads the current state, lays the new keys over it and swaps in a complete new file. The
 * lock has to span the read as well as the replace, or two writers could each drop the other's
 * keys.
 */
#include "update/update_state_file.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/exclusive_file.h"
#include "platform/file_lock.h"
#include "update/random_suffix.h"
#include "update/update_error.h"

namespace quibex {

namespace fs = std::filesystem;

UpdateStateFile::UpdateStateFile(fs::path path, std::chrono::milliseconds lock_timeout)
    : path_(std::move(path)), lock_timeout_(lock_timeout) {}

fs::path UpdateStateFile::lock_path() const {
    // Appends to the whole name; replace_extension would drop ".json".
    fs::path lock = path_;
    lock += ".lock";
    return lock;
}

nlohmann::json UpdateStateFile::read() const {
    std::ifstream in(path_, std::ios::binary);
    if (!in) {
        // Saved at once, because the exists call below may overwrite errno.
        const int error = errno;
        std::error_code ec;
        // Only a definite "does not exist" counts as an empty state; when exists itself fails, the
        // error is thrown.
        if (!fs::exists(path_, ec) && !ec)
            return nlohmann::json::object();
        throw fs::filesystem_error("cannot read the update state", path_,
                                   std::error_code(error, std::generic_category()));
    }
    const std::string content((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw fs::filesystem_error("cannot read the update state", path_,
                                   std::make_error_code(std::errc::io_error));
    }
    nlohmann::json state = nlohmann::json::parse(content);
    if (!state.is_object())
        throw UpdateError(UpdateErrorKind::invalid_data, "Invalid update state");
    return state;
}

void UpdateStateFile::merge(const nlohmann::json& values) const {
    // Comes before the lock, whose file lies in the same folder.
    fs::create_directories(path_.parent_path());
    InterProcessFileLock lock(lock_path());
    if (!lock.try_lock_for(lock_timeout_)) {
        throw UpdateError(UpdateErrorKind::lock_timeout, "The update state is locked");
    }
    nlohmann::json state;
    try {
        state = read();
    } catch (const std::exception&) {
        state = nlohmann::json::object();
    }
    // Top-level keys are replaced whole, not merged deeper, and a null value is stored rather than
    // removing its key.
    for (const auto& [key, value] : values.items())
        state[key] = value;
    // ASCII only: non-ASCII characters travel as \u escapes.
    replace_with(state.dump(-1, ' ', true));
}

void UpdateStateFile::replace_with(const std::string& content) const {
    const fs::path stem = path_.stem();
    // Sits beside the target, since a rename can be atomic only within one file system. For
    // "update-state.json" the name is "update-state-<16 hex digits>.tmp".
    const fs::path temporary =
        path_.parent_path() / (stem.string() + "-" + random_suffix() + ".tmp");
    try {
        std::error_code ec;
        ExclusiveFile file = ExclusiveFile::create(temporary, ec);
        if (ec)
            throw fs::filesystem_error("cannot create the update state", temporary, ec);
        const bool written = file.write_all(content);
        // Closed before the result is examined, so both the replace and the clean-up work on a
        // file no longer open here.
        file.close();
        if (!written) {
            throw fs::filesystem_error("cannot write the update state", temporary,
                                       std::make_error_code(std::errc::io_error));
        }
        replace_file(temporary, path_);
    } catch (...) {
        // The error_code overload keeps a failed removal from hiding the original exception.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
}

}  // namespace quibex
