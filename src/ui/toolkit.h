#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/tray_manager.h"
#include "ui/auth/auth_window_api.h"
#include "ui/update/update_window_process.h"
#include "update/pending_update.h"

namespace quibex {

class BaseUpdateClient;
class LocalizationManager;

// The update window shown inside the tray application (when the executable has gone missing
// and no child can be started).
struct InProcessUpdateWindow {
    std::shared_ptr<BaseUpdateClient> client;
    PendingUpdate update;
    std::shared_ptr<LocalizationManager> localizer;
    // Asks the application to end once the installer has started; called on the window's
    // thread, so it must not wait for that thread.
    std::function<void()> quit_application;
};

// What a tray run finds at its start.
struct TrayCheck {
    // What is missing when no tray can be shown here at all (no display), for the hint.
    std::optional<std::string> unusable;
    // A display without a panel yet (one often starts after us at login): the client runs,
    // and its icon appears when a panel does.
    bool awaited = false;
};

// What a build's windowing toolkit gives the rest of the program (Qt on Linux, Win32 on
// Windows). The composition root makes one and hands it down; an empty member means the build
// has no such thing.
struct Toolkit {
    // Readies the toolkit in a process that is about to show windows: from here on the
    // toolkit's own messages go to the log, also those of a window from another module (the web
    // sign-in window). Called first by every window mode.
    std::function<void()> prepare_windows;

    std::function<TrayCheck()> check_tray;
    std::function<std::unique_ptr<TrayManager>()> create_tray;

    // The classic (toolkit-drawn) sign-in and sign-out window, used where the web window cannot
    // be. It drives an AuthWindowApi made from `options` through its own AuthView and returns
    // the api's exit code.
    std::function<int(AuthWindowApi::Options options)> classic_auth_window;

    // The window of the --update-mode process for what it read; returns once the window has
    // closed and throws when it fails. Empty where updates come through the system's package
    // manager.
    std::function<void(const UpdateWindowRequest& request)> update_window;
    // The update window inside the tray application; blocks until it has closed.
    std::function<void(const InProcessUpdateWindow& window)> show_update_window;
    // Closes that window from any thread (the shutdown); nothing when none is open.
    std::function<void()> close_update_window;

    // Creates a top-level window, hides it, lets the toolkit process its pending events once and
    // destroys it; throws when it cannot (the UI self-test).
    std::function<void()> check_window;
    // Brings this process's visible windows to the front; callable from any thread (a window
    // child's answer to a second "Sign In"). Empty where the tray raises them itself.
    std::function<void()> raise_windows;
};

}  // namespace quibex
