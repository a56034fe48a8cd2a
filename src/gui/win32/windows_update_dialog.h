#pragma once

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gui/win32/gdi_look.h"
#include "gui/win32/rounded_button.h"
#include "gui/win32/window_fitting.h"
#include "ui/update/update_flow.h"
#include "ui/update/update_info.h"
#include "ui/update/update_window_layout.h"
#include "ui/update/update_window_texts.h"

namespace quibex {

class BaseUpdateClient;
class LocalizationManager;

// What a test replaces; each empty member means the real one.
struct UpdateDialogOptions {
    std::function<std::filesystem::path(const std::filesystem::path&)> verify;
    std::function<void(const std::filesystem::path&)> start_program;
    // After the installer has started and the window has closed. Empty: with an owner, the
    // owner is asked to quit on a thread of its own; without one, the process ends with status
    // 0 once `info_file` (when given) is removed.
    std::function<void()> after_install;
    // The application that shows this window inside its own process; empty in the window
    // process.
    std::function<void()> quit_owner;
    std::optional<std::filesystem::path> info_file;
};

// The update window in Win32 and GDI in the light or dark look of the user's choice: the version
// and warning boxes, the release notes, the status line and the rounded Download, Install and
// Later (for a critical update: Close) buttons. The
// window's thread is the one that calls show_dialog(); the download runs elsewhere and only
// posts its results here.
class WindowsUpdateDialog final : public UpdateWindowView {
  public:
    WindowsUpdateDialog(std::shared_ptr<BaseUpdateClient> update_client, UpdateInfo update_info,
                        std::shared_ptr<LocalizationManager> localization,
                        UpdateDialogOptions options = {});
    ~WindowsUpdateDialog() override;
    WindowsUpdateDialog(const WindowsUpdateDialog&) = delete;
    WindowsUpdateDialog& operator=(const WindowsUpdateDialog&) = delete;

    // Builds and shows the window, then runs its message loop until it has closed. Throws
    // std::runtime_error when the window cannot be made.
    void show_dialog();
    // Closes the window; from another thread (the tray's shutdown) the close is handed to the
    // window's thread.
    void close_dialog() override;
    bool is_open() const { return open_; }

    void start_download();
    void install_update();
    void set_button_state(UpdateButton button, ButtonState state) override;
    void focus_button(UpdateButton button) override;
    void ensure_dialog_focus();
    // Keys the window handles before the controls: Escape, and Tab out of the notes.
    bool handle_key(const MSG& message);

    void set_status(const std::string& text) override;
    void show_failure(const std::string& reason) override;
    void show_error_box(const std::string& title, const std::string& message) override;
    void show_info_box(const std::string& title, const std::string& message) override;

    HWND handle() const { return window_; }

  private:
    struct Mailbox;
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
    void create_window();
    // Fonts, layout, controls and the window's size at `dpi`: at the start and whenever the
    // window reaches a monitor of another scale.
    void apply_dpi(int dpi);
    void create_controls();
    // The layout at the current resolution and labels, and the controls placed by it.
    void relayout();
    void place_controls();
    // Where the window fits on its monitor's work area; it scrolls where it must.
    void fit_to_monitor();
    std::string later_label() const;
    void paint();
    RoundedButton* button(UpdateButton role) const;

    std::shared_ptr<BaseUpdateClient> update_client_;
    UpdateInfo info_;
    std::shared_ptr<LocalizationManager> localization_;
    UpdateDialogOptions options_;
    Translate translate_;
    UpdateWindowTexts texts_;
    UpdateWindowLayout layout_;
    UpdateLineHeights lines_;
    const design::Palette& colours_ = window_palette();
    VerticalScroller scroller_;
    bool fitted_ = false;
    bool failed_ = false;  // the status line shows why a download failed
    std::shared_ptr<UpdateFlow> flow_;
    std::shared_ptr<Mailbox> mailbox_;

    HWND window_ = nullptr;
    HWND notes_ = nullptr;
    int dpi_ = 96;
    DWORD thread_id_ = 0;
    std::atomic<bool> open_{false};
    std::string status_;
    std::string download_label_;
    FontHandle title_font_, heading_font_, version_font_, warning_title_font_, warning_font_,
        notes_font_, status_font_, status_heading_font_, button_font_;
    BrushHandle box_brush_;
    std::unique_ptr<RoundedButton> download_, install_, later_;
};

}  // namespace quibex
