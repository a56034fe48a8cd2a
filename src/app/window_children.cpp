/*
 * Opens the sign-in, sign-out and update windows as child processes of one executable, keeps their
 * handles and ends them on request. An open call checks for conflicting windows under a launch
 * lock, starts the process and leaves a background monitor polling it until it exits. Handles are
 * shared between threads, so they are copied under children_mutex_ and used through the copy. The
 * update window falls back to an in-process one when no child can be started. stop() clears
 * running_, which turns away new windows and releases the monitors.
 */
#include "app/window_children.h"

#include <ostream>

#include "app/background_work.h"
#include "common/path_text.h"
#include "common/py_json.h"
#include "config/config_store.h"
#include "logging/log.h"
#include "platform/exclusive_file.h"
#include "update/random_suffix.h"

namespace quibex {

namespace fs = std::filesystem;

namespace {

// How long a child gets to exit by itself after request_termination before end_child kills it.
constexpr auto kChildGrace = std::chrono::milliseconds(1500);

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : " ") + part;
    return text;
}

// One line, non-ASCII escaped; the update window reads it back as the pending update record.
fs::path write_update_info_file(const PendingUpdate& update) {
    nlohmann::ordered_json record{{"version", update.version},
                                  {"downloadUrl", update.download_url}};
    // An absent checksum or hash leaves its key out of the record; it is not written as null.
    if (update.checksum)
        record["checksum"] = *update.checksum;
    if (update.hash_sha256)
        record["hashSha256"] = *update.hash_sha256;
    const fs::path dir = fs::temp_directory_path();
    // Only a name that is already taken leads to another try with a new suffix. If the first two
    // names exist and the third is free, the third path is returned; five taken names in a row end
    // in the exception below. Other creation errors throw at once, since a new name would not cure
    // them.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const fs::path path = dir / ("quibex_update_" + random_suffix() + ".json");
        std::error_code ec;
        ExclusiveFile file = ExclusiveFile::create(path, ec);
        if (ec == std::errc::file_exists)
            continue;
        if (ec)
            throw std::runtime_error("cannot create " + path_utf8(path) + ": " + ec.message());
        if (!file.write_all(dump_record(record)))
            throw std::runtime_error("cannot write " + path_utf8(path));
        return path;
    }
    throw std::runtime_error("no free name for the update info file in " + path_utf8(dir));
}

// The executable may have been replaced or removed by an update since we started.
std::optional<fs::path> dialog_program(const std::optional<fs::path>& executable) {
    // With the error_code overload a failed lookup reads as "no such file" and does not throw, so
    // callers have one case to handle: nullopt.
    std::error_code ec;
    if (!executable || !fs::is_regular_file(*executable, ec))
        return std::nullopt;
    return executable;
}

}  // namespace

bool child_running(const std::shared_ptr<ChildProcess>& child) {
    if (!child)
        return false;
    // has_exited may throw. Callers use this as a plain yes or no, so the exception ends here and
    // the child counts as not running.
    try {
        return !child->has_exited();
    } catch (const std::exception&) {
        return false;
    }
}

// console_ is bound through options_, which works because options_ is declared first and so is
// initialised first. Options leaves console null by default, so the caller must set it, and the
// stream must outlive this object.
WindowChildren::WindowChildren(Options options)
    : options_(std::move(options)), console_(*options_.console) {}

// The slot comes in by reference so that the shared_ptr is copied only once the lock is held.
// Passing it by value would read the member before the lock. The returned copy keeps the handle
// alive even if the slot is replaced meanwhile.
std::shared_ptr<ChildProcess> WindowChildren::child(
    const std::shared_ptr<ChildProcess>& slot) const {
    std::lock_guard lock(children_mutex_);
    return slot;
}

bool WindowChildren::sign_in_open() const {
    return child_running(child(auth_proc_));
}

void WindowChildren::notify(const std::string& title, const std::string& message,
                            const std::vector<std::string>& args) {
    if (options_.notify)
        options_.notify(title, message, args);
}

std::vector<std::string> WindowChildren::config_arguments() const {
    const fs::path& file = options_.config->config_file();
    // No config file path means no switch at all. Otherwise the path is made absolute, so that it
    // means the same file whatever working directory the child resolves it against.
    if (file.empty())
        return {};
    return {"--config", path_utf8(fs::absolute(file))};
}

void WindowChildren::wait_while_running(const std::shared_ptr<ChildProcess>& child) {
    std::unique_lock lock(wake_mutex_);
    // running_ is tested with wake_mutex_ held, and wait_for releases the mutex only while
    // sleeping, so stop() can cut a sleep short. Otherwise an exit shows at the next look: with
    // the default poll of 1000 ms, a child that ends 300 ms after one look is noticed about 700 ms
    // later.
    while (running_ && !child->has_exited())
        wake_.wait_for(lock, options_.monitor_poll);
}

// Returns null on every failure, after a line on the console, so callers only test the pointer.
// The slot must be one of the handle members guarded by children_mutex_, and the caller holds
// launch_mutex_.
std::shared_ptr<ChildProcess> WindowChildren::start_child(const Kind& kind,
                                                          std::shared_ptr<ChildProcess>& slot) {
    const auto program = dialog_program(options_.executable);
    if (!program || !options_.process_control) {
        console_ << kind.title << " window unavailable: program "
                 << (options_.executable ? path_utf8(*options_.executable) : "(unknown)")
                 << " not found" << std::endl;
        return nullptr;
    }
    try {
        std::vector<std::string> args{kind.mode_switch};
        const std::vector<std::string> config = config_arguments();
        args.insert(args.end(), config.begin(), config.end());
        log::info("Spawning {} subprocess: {} {}", kind.log_name, path_utf8(*program),
                  joined(args));
        // Started outside children_mutex_, so a slow launch does not hold up threads that only
        // read a handle. The slot changes after success only; a failed start leaves the earlier
        // handle in place.
        std::shared_ptr<ChildProcess> started = options_.process_control->start(*program, args);
        {
            std::lock_guard lock(children_mutex_);
            slot = started;
        }
        console_ << kind.launched_line << std::endl;
        return started;
    } catch (const std::exception& e) {
        console_ << "Failed launching " << kind.log_name << " subprocess: " << e.what()
                 << std::endl;
        return nullptr;
    }
}

void WindowChildren::open_sign_in() {
    // Check and start as one step: a reminder tick and a click at the same moment must not
    // both find no window and both start one.
    std::lock_guard launch(launch_mutex_);
    if (!running_)
        return;
    // This flag covers the in-process update window, which has no child handle; an update child is
    // looked for further down.
    if (update_window_open_) {
        log::info("Auth dialog spawn blocked: update dialog is open");
        notify("dialog_blocked", "authenticate_blocked_update_open");
        return;
    }
    if (const auto open = child(auth_proc_); child_running(open)) {
        console_ << "Auth dialog already open" << std::endl;
        open->bring_to_front();
        return;
    }
    if (child_running(child(update_proc_))) {
        console_ << "Update dialog is open - skipping auth dialog" << std::endl;
        return;
    }
    const auto started = start_child(
        {"Sign-in", "--auth-mode", "auth", "Authentication subprocess launched"}, auth_proc_);
    if (!started)
        return;
    notify("sign_in_required", "sign_in_prompt");
    watch_until_closed(started, options_.sign_in_window_closed);
}

void WindowChildren::watch_until_closed(std::shared_ptr<ChildProcess> started,
                                        std::function<void()> closed) {
    // The lambda holds the child by shared_ptr, but this object only by pointer, so the object
    // must outlive its monitors.
    options_.background->start([this, started, closed = std::move(closed)] {
        wait_while_running(started);
        // Reached when the wait ends for either reason, the child's exit or stop(). An empty
        // callback is allowed.
        if (closed)
            closed();
    });
}

void WindowChildren::open_sign_out() {
    std::lock_guard launch(launch_mutex_);
    if (!running_)
        return;
    if (const auto open = child(signout_proc_); child_running(open)) {
        console_ << "Signout dialog already open" << std::endl;
        open->bring_to_front();
        return;
    }
    if (child_running(child(update_proc_))) {
        console_ << "Update dialog is open - sign out after it has closed" << std::endl;
        return;
    }
    const auto started = start_child(
        {"Sign-out", "--signout-mode", "signout", "Signout subprocess launched"}, signout_proc_);
    if (!started)
        return;
    watch_until_closed(started, options_.sign_out_window_closed);
}

bool WindowChildren::open_update(const InProcessUpdateWindow& window) {
    // try_to_lock, because the in-process window blocks with this lock held: a second request must
    // return at once and not queue up to open another window afterwards.
    std::unique_lock launch(update_launch_lock_, std::try_to_lock);
    // Held while an in-process window is up, or a child still runs: one update window only.
    if (!launch.owns_lock() || update_launching_ || child_running(child(update_proc_))) {
        console_ << "Update dialog already open" << std::endl;
        return true;  // it is on the screen already
    }
    if (!running_)
        return false;
    // Unlike the "already open" case this answers false, as no update window is on the screen.
    if (child_running(child(auth_proc_))) {
        log::info("Update dialog spawn blocked: auth dialog subprocess is running");
        return false;
    }
    try {
        const auto program = dialog_program(options_.executable);
        if (!program || !options_.process_control) {
            if (!options_.show_update_window)
                throw std::runtime_error("the update window is not part of this build");
            // Both flags go up before the blocking call. update_window_open_ is what open_sign_in
            // and close_all look at while this thread is inside the window.
            update_launching_ = true;
            update_window_open_ = true;
            try {
                options_.show_update_window(window);
            } catch (...) {
                // The flags must come down on this path too, or later sign-ins would stay blocked.
                // The rethrow reaches the outer handler, which logs, notifies and returns false.
                update_window_open_ = false;
                update_launching_ = false;
                throw;
            }
            update_window_open_ = false;
            update_launching_ = false;
            return true;
        }
        const fs::path info_file = write_update_info_file(window.update);
        const std::vector<std::string> args{"--update-mode", "--info-file", path_utf8(info_file)};
        log::info("Spawning update dialog subprocess: {} {}", path_utf8(*program), joined(args));
        // The launch lock is released when this method returns, so from then on this flag and the
        // child's handle keep a second update window away. The monitor lowers the flag.
        update_launching_ = true;
        std::shared_ptr<ChildProcess> started = options_.process_control->start(*program, args);
        {
            std::lock_guard lock(children_mutex_);
            update_proc_ = started;
        }
        console_ << "Update dialog subprocess launched" << std::endl;
        options_.background->start([this, started] {
            wait_while_running(started);
            update_launching_ = false;
        });
        return true;
    } catch (const std::exception& e) {
        update_launching_ = false;
        log::error("Failed to show update dialog: {}", e.what());
        notify("update_error", "update_dialog_failed", {e.what()});
        return false;
    }
}

// Asks first, kills later: the grace period is waited out in background work, so the caller does
// not block for it. A null or already ended child is skipped without a message.
void WindowChildren::end_child(const std::shared_ptr<ChildProcess>& child,
                               const std::string& closing, const std::string& killing,
                               const std::string& error_prefix) {
    if (!child_running(child))
        return;
    try {
        console_ << closing << std::endl;
        child->request_termination();
        options_.background->start([this, child, killing] {
            if (!child->wait_for(kChildGrace)) {
                console_ << killing << std::endl;
                child->kill();
            }
        });
    } catch (const std::exception& e) {
        console_ << error_prefix << e.what() << std::endl;
    }
}

// The requests go out one after another without waiting between them, so the grace periods overlap
// and do not add up to three times 1500 ms.
void WindowChildren::close_all() {
    end_child(child(auth_proc_), "Closing authentication dialog...",
              "Auth dialog still running - killing", "Auth dialog termination error: ");
    end_child(child(update_proc_), "Closing update dialog...",
              "Update dialog still running - killing", "Update dialog termination error: ");
    update_launching_ = false;
    if (update_window_open_ && options_.close_update_window) {
        try {
            console_ << "Closing in-process update dialog..." << std::endl;
            options_.close_update_window();
        } catch (const std::exception& e) {
            console_ << "In-process update dialog close error: " << e.what() << std::endl;
        }
    }
    end_child(child(signout_proc_), "Closing signout dialog...",
              "Signout dialog still running - killing", "Signout dialog termination error: ");
}

void WindowChildren::request_sign_windows_end() {
    // The try sits inside the loop so that a failure with the sign-in child does not keep the
    // sign-out child from being asked. Nothing is logged and no kill follows.
    for (const auto& proc : {child(auth_proc_), child(signout_proc_)}) {
        try {
            if (child_running(proc))
                proc->request_termination();
        } catch (const std::exception&) {
        }
    }
}

void WindowChildren::request_sign_in_end() {
    if (auto auth = child(auth_proc_); child_running(auth)) {
        try {
            auth->request_termination();
        } catch (const std::exception&) {
        }
    }
}

void WindowChildren::stop() {
    running_ = false;
    // Taking the mutex before notifying closes a gap: a monitor that has just read running_ as
    // true still holds it until it sleeps, so the wake-up cannot fall between its test and its
    // wait.
    std::lock_guard lock(wake_mutex_);
    wake_.notify_all();
}

}  // namespace quibex
