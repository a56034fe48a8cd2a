#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "app/tray_menu.h"
#include "common/clock.h"
#include "pipeline/upload_progress.h"

namespace quibex {

// "Uploading 17 of 40 files (52 of 120 MB)": MB of 1024 × 1024 bytes, done rounded down and
// the total up, so a run never reads "120 of 120 MB" before its last byte is out.
std::string progress_hover_text(const UploadProgress& progress, const Translate& translate);

// The menu's first line, which only tells: "Not signed in", "Uploading 17 of 40 files",
// "3 files failed" or "Signed in as <address>", the first that holds; empty when signed in
// with no address known.
std::string menu_status_line(const TrayMenuFacts& facts, const Translate& translate);

// One line for a terminal: "[#########           ] 17/40 files  52/120 MB".
std::string terminal_progress_bar(const UploadProgress& progress, int width = 30);

// Lets a progress report through at most once per `interval`; the first and the run's last
// always pass, so the final picture is never the one dropped.
class ProgressThrottle {
  public:
    explicit ProgressThrottle(const Clock& clock,
                              std::chrono::milliseconds interval = std::chrono::milliseconds(250))
        : clock_(clock), interval_(interval) {}

    bool admit(const UploadProgress& progress);

  private:
    const Clock& clock_;
    std::chrono::milliseconds interval_;
    std::optional<std::chrono::system_clock::time_point> last_;
};

}  // namespace quibex
