#pragma once

#include <filesystem>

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

// Exposed for tests: the decision for an arbitrary executable location.
RuntimeLayout detect_runtime_layout(const std::filesystem::path& executable,
                                    const std::filesystem::path& source_dir);

}  // namespace quibex
