/*
 * Takes progress reports from the uploading thread, drops those that come too soon, and passes the
 * rest to the terminal, the hover text and the menu. The state is changed under the mutex, the
 * hooks are called after it.
 */
#include "app/upload_progress_display.h"

#include "logging/log.h"

namespace quibex {

UploadProgressDisplay::UploadProgressDisplay(const Clock& clock, Hooks hooks)
    : hooks_(std::move(hooks)), throttle_(clock) {}

std::optional<UploadProgress> UploadProgressDisplay::current() const {
    std::lock_guard lock(mutex_);
    return current_;
}

void UploadProgressDisplay::report(const UploadProgress& progress) {
    bool menu_changed = false;
    {
        std::lock_guard lock(mutex_);
        if (!throttle_.admit(progress))
            return;
        current_ = progress.running ? std::optional<UploadProgress>(progress) : std::nullopt;
        // -1 stands for no run, so a first report with 0 files done still differs and refreshes
        // the menu; later reports do so only when the file count moves.
        const int files_shown = progress.running ? progress.files_done : -1;
        menu_changed = files_shown != files_shown_;
        files_shown_ = files_shown;
        if (hooks_.terminal != nullptr) {
            // "\r" redraws the line in place; the run's end leaves it standing.
            *hooks_.terminal << "\r" << terminal_progress_bar(progress)
                             << (progress.running ? "" : "\n") << std::flush;
        }
    }
    // The lock is released here because refresh_menu leads back to current(), which takes the same
    // mutex.
    try {
        if (progress.running) {
            if (hooks_.show_hover)
                hooks_.show_hover(progress_hover_text(progress, hooks_.translate));
        } else if (hooks_.run_ended) {
            hooks_.run_ended();
        }
        if (menu_changed && hooks_.refresh_menu)
            hooks_.refresh_menu();
    } catch (const std::exception& e) {
        log::debug("Showing the upload progress failed: {}", e.what());
    }
}

}  // namespace quibex
