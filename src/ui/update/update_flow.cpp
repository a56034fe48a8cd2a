/*
 * Takes an update window through download, verification and the start of the installer.
 * start_download() hands the client call to a background task, whose outcome returns through the
 * post service as download_succeeded() or download_failed(). install_update() then works from the
 * path stored there. The mutex guards the two flags and that path. The flow must be owned by a
 * shared_ptr, because start_download() calls shared_from_this().
 */
#include "ui/update/update_flow.h"

#include <thread>

#include "common/path_text.h"
#include "common/strings.h"
#include "logging/log.h"
#include "update/error_kind.h"

namespace quibex {

namespace fs = std::filesystem;

UpdateFlow::UpdateFlow(UpdateWindowView& view, UpdateInfo info, Translate translate,
                       UpdateFlowServices services)
    : view_(&view),
      info_(std::move(info)),
      translate_(std::move(translate)),
      services_(std::move(services)) {
    // Without a runner from the caller, each task gets its own thread. Nothing joins it, so a task
    // must itself keep alive what it uses, as the one in start_download() does.
    if (!services_.run_in_background)
        services_.run_in_background = [](std::function<void()> task) {
            std::thread(std::move(task)).detach();
        };
}

std::optional<fs::path> UpdateFlow::downloaded_path() const {
    std::lock_guard lock(mutex_);
    return downloaded_path_;
}

// Outcomes that arrive after this still update the flow's state but find no window to show them
// in.
void UpdateFlow::detach_view() {
    std::lock_guard lock(mutex_);
    view_ = nullptr;
}

void UpdateFlow::start_download() {
    log::info("_start_download invoked");
    log::info("Download URL resolved as: {}", info_.source);
    if (!view_)
        return;
    {
        std::lock_guard lock(mutex_);
        // The button is disabled while a download runs; a press already queued behind the
        // click that started it must not start a second one.
        if (downloading_ || installer_started_)
            return;
    }
    // An empty source is passed on when there is a download service; only when both are missing
    // does the flow stop here, with the buttons enabled for another try.
    if (info_.source.empty() && !services_.download) {
        log::error("No download URL and no update client available");
        view_->show_error_box(translate_("error", "Error"),
                              translate_("download_failed", "Download failed"));
        view_->set_button_state(UpdateButton::download, ButtonState::normal);
        view_->set_button_state(UpdateButton::later, ButtonState::normal);
        view_->focus_button(UpdateButton::download);
        return;
    }
    {
        // The flag is set before the task starts, so that a second press finds it. Clearing the
        // path keeps install_update() from starting the file of an earlier download while this one
        // runs or after it has failed.
        std::lock_guard lock(mutex_);
        downloading_ = true;
        downloaded_path_.reset();
    }
    view_->set_button_state(UpdateButton::download, ButtonState::disabled);
    view_->set_button_state(UpdateButton::later, ButtonState::disabled);
    view_->set_status(translate_("downloading_update", "Downloading update..."));
    // The thread keeps the flow (not the window) alive until the client returns.
    services_.run_in_background(
        [self = shared_from_this()] { self->download_thread(self->weak_from_this()); });
}

// A missing client and an empty result are thrown as exceptions, so that they reach
// download_failed() the same way as an error from the client itself.
void UpdateFlow::download_thread(std::weak_ptr<UpdateFlow> self) {
    // Only the client is called here; the window hears of the outcome through post().
    const auto post = services_.post;
    // A posted step holds only a weak reference: if the flow is gone when its turn comes, the step
    // is skipped instead of keeping the flow alive.
    const auto deliver = [post, self](std::function<void(UpdateFlow&)> step) {
        post([self, step] {
            if (const auto flow = self.lock())
                step(*flow);
        });
    };
    try {
        if (!services_.download)
            throw std::runtime_error(update_status::NO_CLIENT);
        const std::optional<fs::path> path = services_.download(info_.source, info_.checksum);
        if (!path)
            throw std::runtime_error(update_status::DOWNLOAD_UNVERIFIED);
        deliver([path = *path](UpdateFlow& flow) { flow.download_succeeded(path); });
    } catch (const std::exception& e) {
        log::error("Update download failed ({})", error_kind_name(e));
        // The text is copied because the exception no longer exists when the posted step runs. The
        // log gets only the kind of error.
        deliver(
            [message = std::string(e.what())](UpdateFlow& flow) { flow.download_failed(message); });
    }
}

// The state changes before the view is tested, so downloaded_path() gives the file even when the
// window has been detached.
void UpdateFlow::download_succeeded(const fs::path& path) {
    {
        std::lock_guard lock(mutex_);
        downloading_ = false;
        downloaded_path_ = path;
    }
    if (!view_)
        return;
    view_->set_status(update_status_text(translate_, update_status::DOWNLOAD_VERIFIED));
    view_->set_button_state(UpdateButton::install, ButtonState::normal);
}

// The message is a status constant or an exception's text. The stored path stays empty, as
// start_download() left it.
void UpdateFlow::download_failed(const std::string& message) {
    {
        std::lock_guard lock(mutex_);
        downloading_ = false;
    }
    if (!view_)
        return;
    view_->show_failure(update_status_text(translate_, message));
    view_->set_button_state(UpdateButton::download, ButtonState::normal);
    view_->set_button_state(UpdateButton::later, ButtonState::normal);
    view_->focus_button(UpdateButton::download);
}

void UpdateFlow::install_update() {
    std::optional<fs::path> path;
    {
        std::lock_guard lock(mutex_);
        if (installer_started_ || !view_)
            return;
        // The path is copied so that the lock is free during the slow calls below; the mutex is
        // not recursive, and the later blocks lock it again.
        path = downloaded_path_;
    }
    log::info("_install_update called: downloaded_path={}", path ? path_utf8(*path) : "None");
    std::error_code ec;
    // With an error code, a failed query returns false instead of throwing, so a path that cannot
    // be examined ends like a missing file.
    const bool exists = path && fs::is_regular_file(*path, ec);
    if (path)
        log::info("File exists check: {}", py_bool(exists));
    if (!exists) {
        const std::string message =
            "Downloaded file not found: " + (path ? path_utf8(*path) : std::string("None"));
        log::error("{}", message);
        view_->show_error_box(translate_("error", "Error"), message);
        return;
    }
    try {
        view_->set_status(update_status_text(translate_, update_status::LAUNCHING));
        // Checked again right before the start: the file has lain in a folder of ours since
        // the download, but only a signature confirmed now vouches for what runs.
        const fs::path verified = services_.verify(*path);
        // The path that verify() returned is started, not the stored one. If verify() throws,
        // nothing is started.
        services_.start_program(verified);
        {
            std::lock_guard lock(mutex_);
            // Set before the window is touched again, so that the handler below can tell a failed
            // start from a later failure, and a further press does nothing.
            installer_started_ = true;
        }
        view_->set_button_state(UpdateButton::install, ButtonState::disabled);
        view_->show_info_box(
            translate_("update_started_title", "Update Started"),
            translate_("update_started_message",
                       "The installer has been launched. The application will close to allow "
                       "the update to complete."));
    } catch (const std::exception& e) {
        bool started = false;
        {
            std::lock_guard lock(mutex_);
            started = installer_started_;
        }
        log::error("Failed to launch installer: {}", e.what());
        // Before the start, a failure leaves the window open for another try. After it, for
        // example when the message box throws, the user sees no error and the window closes as on
        // success.
        if (!started) {
            view_->show_error_box(update_status_text(translate_, update_status::INSTALLATION_ERROR),
                                  std::string("Failed to launch installer: ") + e.what());
            return;
        }
        // The installer runs: the window still gets out of its way.
    }
    view_->close_dialog();
    if (services_.after_install)
        services_.after_install();
}

}  // namespace quibex
