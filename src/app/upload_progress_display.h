#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

#include "app/upload_progress_text.h"

namespace quibex {

// Shows the uploader's progress reports: the hover text and, on a terminal, a bar redrawn in
// place, at most four times a second; the menu's status line reads current(). Reports come on
// the uploading thread, the menu reads from the tray's thread.
class UploadProgressDisplay {
  public:
    struct Hooks {
        std::function<void(const std::string&)> show_hover;  // the hover text during a run
        std::function<void()> run_ended;                     // puts the usual hover text back
        std::function<void()> refresh_menu;                  // the status line changed
        Translate translate;
        std::ostream* terminal = nullptr;  // set only when standard output is a terminal
    };

    UploadProgressDisplay(const Clock& clock, Hooks hooks);

    void report(const UploadProgress& progress);
    // The run under way, if any.
    std::optional<UploadProgress> current() const;

  private:
    Hooks hooks_;
    mutable std::mutex mutex_;
    ProgressThrottle throttle_;
    std::optional<UploadProgress> current_;
    int files_shown_ = -1;
};

}  // namespace quibex
