// The Linux toolkit as the executable sees it: every member loads the Qt module the first time
// it is called and hands over to it. Loading Qt, its fonts and its X and D-Bus libraries costs
// a process a few tens of milliseconds, which --upload-now, --headless and the other
// command-line modes never pay now.
#include <stdexcept>
#include <string>

#include "gui/make_toolkit.h"
#include "logging/log.h"
#include "platform/linux/private_module.h"

namespace quibex::gui {

namespace {

constexpr const char* MODULE_FILE = "libquibex-toolkit.so";
constexpr const char* ENTRY_POINT = "quibex_make_qt_toolkit";
using MakeToolkit = void (*)(Toolkit*);

struct LoadedToolkit {
    Toolkit toolkit;
    std::string error;
};

// Loaded once and never unloaded: windows, the tray and Qt's own threads run its code until the
// process ends.
const LoadedToolkit& loaded() {
    static const LoadedToolkit module = [] {
        const PrivateModule found = load_private_module(MODULE_FILE, ENTRY_POINT);
        LoadedToolkit result;
        if (auto make = reinterpret_cast<MakeToolkit>(found.entry)) {
            make(&result.toolkit);
            return result;
        }
        result.error = !found.error.empty() ? found.error
                                            : "the window toolkit is not installed (looked for " +
                                                  found.looked_for + ")";
        log::error("The window toolkit could not be loaded: {}", result.error);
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
