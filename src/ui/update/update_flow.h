#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ui/update/update_info.h"
#include "ui/update/update_window_layout.h"
#include "ui/update/update_window_texts.h"

namespace quibex {

enum class ButtonState { normal, disabled };

// What the download and install actions need from their window. Every call comes on the
// window's thread.
class UpdateWindowView {
  public:
    virtual ~UpdateWindowView() = default;
    virtual void set_status(const std::string& text) = 0;
    // The download failed for `reason`: the status shows it as an error, and Download offers
    // to try again. The next set_status ends that.
    virtual void show_failure(const std::string& reason) = 0;
    // "normal" also brings the window forward; a button the window lacks is ignored.
    virtual void set_button_state(UpdateButton button, ButtonState state) = 0;
    // Puts the keyboard on a button (after a failed download: Download, so Return retries).
    virtual void focus_button(UpdateButton button) = 0;
    // Both boxes are modal and return once dismissed.
    virtual void show_error_box(const std::string& title, const std::string& message) = 0;
    virtual void show_info_box(const std::string& title, const std::string& message) = 0;
    virtual void close_dialog() = 0;
};

using DownloadInstaller = std::function<std::optional<std::filesystem::path>(
    const std::string& source, const std::optional<std::string>& checksum)>;

struct UpdateFlowServices {
    // The update client's download_update; empty when there is no client.
    DownloadInstaller download;
    // The signature check; returns the path to start, throws when the installer is refused.
    std::function<std::filesystem::path(const std::filesystem::path&)> verify;
    // Starts the program with no arguments and no shell, without waiting; throws on failure.
    std::function<void(const std::filesystem::path&)> start_program;
    // After the installer has started and the window has closed: the window process ends,
    // a window inside the tray application asks it to quit.
    std::function<void()> after_install;
    // Runs a task on the window's thread as soon as possible. Called from the download
    // thread; must stay safe to call after the window has gone (the task is then dropped).
    std::function<void(std::function<void()>)> post;
    // Starts a background thread that does not keep the process alive; empty: a detached
    // std::thread.
    std::function<void(std::function<void()>)> run_in_background;
};

// The actions behind the update window's Download and Install buttons. The download runs on
// a thread of its own that only calls the client and posts its outcome to the window's
// thread; nothing reaches the window after it has been destroyed.
class UpdateFlow : public std::enable_shared_from_this<UpdateFlow> {
  public:
    UpdateFlow(UpdateWindowView& view, UpdateInfo info, Translate translate,
               UpdateFlowServices services);

    void start_download();
    void install_update();
    // The window is going away: results still under way are dropped.
    void detach_view();

    std::optional<std::filesystem::path> downloaded_path() const;

  private:
    void download_thread(std::weak_ptr<UpdateFlow> self);
    void download_succeeded(const std::filesystem::path& path);
    void download_failed(const std::string& message);

    UpdateWindowView* view_;
    UpdateInfo info_;
    Translate translate_;
    UpdateFlowServices services_;
    mutable std::mutex mutex_;
    std::optional<std::filesystem::path> downloaded_path_;
    bool downloading_ = false;
    bool installer_started_ = false;
};

}  // namespace quibex
