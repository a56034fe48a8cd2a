/*
 * Finds the folder that holds the read-only runtime files and builds paths below it. The
 * executable's location is tested against the known layouts once, the result is kept for the life
 * of the process, and the path helpers start from it.
 */
#include "platform/runtime_layout.h"

#include <string>
#include <system_error>

#include "common/path_text.h"
#include "platform/process_info.h"

#ifndef QUIBEX_SOURCE_DIR
#define QUIBEX_SOURCE_DIR ""
#endif

namespace quibex {

namespace fs = std::filesystem;

namespace {
// One of the two folders is enough. The error_code overloads make a missing or unreadable folder
// count as absent instead of throwing.
bool has_runtime_files(const fs::path& dir) {
    std::error_code ec;
    return fs::is_directory(dir / "core", ec) || fs::is_directory(dir / "resources", ec);
}
}  // namespace

// The first match wins, so files beside the executable take precedence over the shared folder and
// the source tree. For /usr/bin/app the second candidate is /usr/share/vorsel-quibex.
RuntimeLayout detect_runtime_layout(const fs::path& executable, const fs::path& source_dir) {
    RuntimeLayout layout;
    layout.executable = executable;
    const fs::path exe_dir = executable.parent_path();
    if (!exe_dir.empty() && has_runtime_files(exe_dir)) {
        layout.packaged = true;
        layout.base_dir = exe_dir;
    } else if (!exe_dir.empty() &&
               has_runtime_files(exe_dir.parent_path() / "share" / "vorsel-quibex")) {
        layout.packaged = true;
        layout.base_dir = exe_dir.parent_path() / "share" / "vorsel-quibex";
    } else if (!source_dir.empty() && has_runtime_files(source_dir)) {
        layout.packaged = false;
        layout.base_dir = source_dir;
    } else {
        // Neither an install nor a source tree: behave as an installed program without resources.
        layout.packaged = true;
        layout.base_dir = exe_dir;
    }
    return layout;
}

const RuntimeLayout& runtime_layout() {
    static const RuntimeLayout layout =
        detect_runtime_layout(platform::executable_path(), fs::path(QUIBEX_SOURCE_DIR));
    return layout;
}

fs::path runtime_file(std::initializer_list<std::string_view> segments) {
    // A copy, because the segments are appended in place and the cached layout must stay
    // unchanged.
    fs::path path = runtime_layout().base_dir;
    for (const auto segment : segments)
        path /= utf8_path(std::string(segment));
    return path;
}

fs::path icon_image_file(std::string_view name) {
    return runtime_file({"resources", "icons", name});
}

}  // namespace quibex
