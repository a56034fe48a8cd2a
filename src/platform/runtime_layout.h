#pragma once

#include <filesystem>
#include <initializer_list>
#include <string_view>

namespace quibex {

// Where the read-only runtime files (core/, resources/) are, and whether this is an installed
// ("packaged") program or one run from the development tree.
struct RuntimeLayout {
    bool packaged = false;
    std::filesystem::path executable;
    std::filesystem::path base_dir;
};

// Decided once per process. An installed program has core/ or resources/ beside its executable
// (or in ../share/vorsel-quibex); a build-tree binary has neither and uses the source tree.
const RuntimeLayout& runtime_layout();

// A read-only runtime file below the base folder, e.g. {"resources", "ui", "auth.html"}; the
// segments are UTF-8.
std::filesystem::path runtime_file(std::initializer_list<std::string_view> segments);
// One of the tray's pictures in resources/icons/.
std::filesystem::path icon_image_file(std::string_view name);

// Exposed for tests: the decision for an arbitrary executable location.
RuntimeLayout detect_runtime_layout(const std::filesystem::path& executable,
                                    const std::filesystem::path& source_dir);

}  // namespace quibex
