// The Linux toolkit as the executable sees it: every member loads the Qt module the first time
// it is called and hands over to it. Loading Qt, its fonts and its X and D-Bus libraries costs
// a process a few tens of milliseconds, which --upload-now, --headless and the other
// command-line modes never pay now.
#include <dlfcn.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/path_text.h"
#include "gui/make_toolkit.h"
#include "logging/log.h"

namespace quibex::gui {

namespace {

namespace fs = std::filesystem;

constexpr const char* MODULE_FILE = "libquibex-toolkit.so";
constexpr const char* ENTRY_POINT = "quibex_make_qt_toolkit";
using MakeToolkit = void (*)(Toolkit*);

// Beside the executable (the build tree), else in the installed layout's library folder.
std::vector<fs::path> module_candidates() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    const fs::path dir = exe.parent_path();
    return {dir / MODULE_FILE, dir.parent_path() / "lib" / "vorsel-quibex" / MODULE_FILE};
}

struct LoadedToolkit {
    Toolkit toolkit;
    std::string error;
};

// Loaded once and never unloaded: windows, the tray and Qt's own threads run its code until the
// process ends.
const LoadedToolkit& loaded() {
    static const LoadedToolkit module = [] {
        LoadedToolkit result;
        std::string tried;
        for (const auto& path : module_candidates()) {
            std::error_code ec;
            if (!fs::exists(path, ec)) {
                tried += (tried.empty() ? "" : ", ") + path_utf8(path);
                continue;
            }
            void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (handle == nullptr) {
                const char* why = dlerror();
                result.error = why != nullptr ? why : "cannot load " + path_utf8(path);
            } else if (auto make = reinterpret_cast<MakeToolkit>(dlsym(handle, ENTRY_POINT))) {
                make(&result.toolkit);
            } else {
                result.error = path_utf8(path) + " has no " + ENTRY_POINT;
            }
            if (!result.error.empty())
                log::error("The window toolkit could not be loaded: {}", result.error);
            return result;
        }
        result.error = "the window toolkit is not installed (looked for " + tried + ")";
        log::error("{}", result.error);
        return result;
    }();
    return module;
}

// The loaded toolkit's member, or an error that says why there is none.
template <typename Member>
const Member& member(Member Toolkit::*which) {
    const LoadedToolkit& module = loaded();
    if (!module.error.empty())
        throw std::runtime_error(module.error);
    const Member& found = module.toolkit.*which;
    if (!found)
        throw std::runtime_error("the window toolkit has no such part");
    return found;
}

}  // namespace

Toolkit make_toolkit() {
    Toolkit toolkit;
    // Loading is all it takes: the module routes Qt's messages to the log as it starts. A
    // failure is logged there and said again by whatever needs a window next.
    toolkit.prepare_windows = [] { loaded(); };
    // Without the module there is no tray to show: said like a missing display, so the tray
    // mode points to --headless instead of failing.
    toolkit.check_tray = [] {
        const LoadedToolkit& module = loaded();
        if (!module.error.empty())
            return TrayCheck{module.error, false};
        return module.toolkit.check_tray ? module.toolkit.check_tray() : TrayCheck{};
    };
    toolkit.create_tray = [] { return member(&Toolkit::create_tray)(); };
    toolkit.classic_auth_window = [](AuthWindowApi::Options options) {
        return member(&Toolkit::classic_auth_window)(std::move(options));
    };
    toolkit.check_window = [] { member (&Toolkit::check_window)(); };
    toolkit.raise_windows = [] {
        // Asked for by another process at any time; nothing to raise without a toolkit.
        const LoadedToolkit& module = loaded();
        if (module.error.empty() && module.toolkit.raise_windows)
            module.toolkit.raise_windows();
    };
    // No update window: on Linux updates come through the system's package manager.
    return toolkit;
}

}  // namespace quibex::gui
