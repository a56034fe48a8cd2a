#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/process_control.h"
#include "ui/toolkit.h"

namespace quibex {

class BackgroundWork;
class ConfigStore;

// The sign-in, sign-out and update windows the tray opens. Each runs in a child of this very
// executable (or, for the update window when the executable has gone, inside this process);
// their outcome reaches the tray only through the shared configuration, so the owner is told
// when a sign-in or sign-out window has closed and checks again.
class WindowChildren {
  public:
    struct Options {
        std::shared_ptr<ConfigStore> config;
        std::shared_ptr<ProcessControl> process_control;
        // This executable; the windows are unavailable without it.
        std::optional<std::filesystem::path> executable;
        std::ostream* console = nullptr;
        BackgroundWork* background = nullptr;
        // How often a monitor looks at its child.
        std::chrono::milliseconds monitor_poll{1000};
        // The in-process update window (blocks until it closes) and its close from any thread.
        std::function<void(const InProcessUpdateWindow&)> show_update_window;
        std::function<void()> close_update_window;
        // A keyed notice: title key, message key, placeholder values.
        std::function<void(const std::string&, const std::string&, const std::vector<std::string>&)>
            notify;
        // Called on a monitor thread once a sign-in or sign-out window has ended.
        std::function<void()> sign_in_window_closed;
        std::function<void()> sign_out_window_closed;
    };

    explicit WindowChildren(Options options);
    WindowChildren(const WindowChildren&) = delete;
    WindowChildren& operator=(const WindowChildren&) = delete;

    void open_sign_in();
    void open_sign_out();
    // `window` without its quit callback's owner: the in-process window is used only when the
    // executable cannot be started.
    // False when the window cannot open now (a sign-in window is up) or failed to start.
    bool open_update(const InProcessUpdateWindow& window);

    bool sign_in_open() const;
    // Ends every window this tray started (Exit, or a close from outside).
    void close_all();
    // The signal path: asks the sign-in and sign-out windows to end, waits for nothing.
    void request_sign_windows_end();
    // After the tray loop was asked to stop: a sign-in window still up is asked to end too.
    void request_sign_in_end();
    // Wakes the monitors and lets them finish without waiting for their children.
    void stop();

  private:
    struct Kind {
        std::string title;  // "Sign-in": for the note when the program is gone
        std::string mode_switch;
        std::string log_name;  // "auth": "Spawning auth subprocess: ..."
        std::string launched_line;
    };
    std::shared_ptr<ChildProcess> start_child(const Kind& kind,
                                              std::shared_ptr<ChildProcess>& slot);
    std::shared_ptr<ChildProcess> child(const std::shared_ptr<ChildProcess>& slot) const;
    void wait_while_running(const std::shared_ptr<ChildProcess>& child);
    // A monitor thread that tells `closed` once the window's process has ended.
    void watch_until_closed(std::shared_ptr<ChildProcess> started, std::function<void()> closed);
    void end_child(const std::shared_ptr<ChildProcess>& child, const std::string& closing,
                   const std::string& killing, const std::string& error_prefix);
    std::vector<std::string> config_arguments() const;
    void notify(const std::string& title, const std::string& message,
                const std::vector<std::string>& args = {});

    Options options_;
    std::ostream& console_;
    std::atomic<bool> running_{true};

    // A handle stays after its child has ended.
    mutable std::mutex children_mutex_;
    std::shared_ptr<ChildProcess> auth_proc_;
    std::shared_ptr<ChildProcess> signout_proc_;
    std::shared_ptr<ChildProcess> update_proc_;
    std::mutex launch_mutex_;
    std::mutex update_launch_lock_;
    // Raised while the update window is being launched or its child runs.
    std::atomic<bool> update_launching_{false};
    std::atomic<bool> update_window_open_{false};

    std::mutex wake_mutex_;
    std::condition_variable wake_;
};

// Whether `child` is there and has not ended (a child that cannot be asked counts as ended).
bool child_running(const std::shared_ptr<ChildProcess>& child);

}  // namespace quibex
