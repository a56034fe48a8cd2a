/*
 * Moves a file only when the target name is free, reporting the outcome through ec.
 */
#include <windows.h>

#include "platform/file_moves.h"

namespace quibex {

void rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::error_code& ec) {
    ec.clear();
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists.
    if (MoveFileExW(from.wstring().c_str(), to.wstring().c_str(), MOVEFILE_WRITE_THROUGH))
        return;
    DWORD err = GetLastError();
    if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS) {
        // Both Windows codes become one portable error, so callers can test for a taken name.
        ec = std::make_error_code(std::errc::file_exists);
    } else {
        ec = std::error_code(static_cast<int>(err), std::system_category());
    }
}

}  // namespace quibex
