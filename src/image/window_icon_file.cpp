/*
 * Picks an icon file for a window, preferring a ready-made one over converting the PNG.
 */
#include "image/window_icon_file.h"

#include "image/ico_writer.h"
#include "image/icon_image.h"

namespace quibex {

namespace fs = std::filesystem;

std::optional<fs::path> window_icon_file(const fs::path& png, const fs::path& shipped_ico,
                                         const fs::path& temp_dir) {
    std::error_code ec;
    // The error code overload reports a failed check as false, so it leads to the next choice.
    if (fs::is_regular_file(shipped_ico, ec))
        return shipped_ico;
    if (!fs::is_regular_file(png, ec))
        return std::nullopt;
    try {
        const fs::path target = temp_dir / "quibex_idle.ico";
        // Replaces a file of that name left by an earlier call.
        write_ico(target, decode_image_file(png));
        return target;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace quibex
