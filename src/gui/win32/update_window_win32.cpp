/*
 * Runs the update dialog either for a request or inside the application, where another thread may
 * have to close it. The in-process dialog lives on the stack of the function that shows it, and a
 * mutex guards the pointer by which the closing function reaches it.
 */
#include "gui/win32/update_window_win32.h"

#include <mutex>

#include "gui/win32/windows_update_dialog.h"

namespace quibex {

namespace {
// The window shown inside the tray application, for the shutdown to close.
std::mutex in_process_mutex;
WindowsUpdateDialog* in_process_dialog = nullptr;
}  // namespace

void show_update_window_for_request(const UpdateWindowRequest& request) {
    UpdateDialogOptions options;
    options.info_file = request.info_file;
    WindowsUpdateDialog dialog(request.client, request.info, request.localizer, options);
    dialog.show_dialog();
}

void show_update_window_in_process(const InProcessUpdateWindow& window) {
    UpdateDialogOptions options;
    options.quit_owner = window.quit_application;
    WindowsUpdateDialog dialog(window.client, update_info_from(window.update), window.localizer,
                               options);
    {
        std::lock_guard lock(in_process_mutex);
        in_process_dialog = &dialog;
    }
    // The lock is not held while the dialog shows, or a close would wait for it. Both ways out
    // clear the pointer before the dialog is destroyed.
    try {
        dialog.show_dialog();
    } catch (...) {
        std::lock_guard lock(in_process_mutex);
        in_process_dialog = nullptr;
        throw;
    }
    std::lock_guard lock(in_process_mutex);
    in_process_dialog = nullptr;
}

void close_update_window_in_process() {
    // Held through close_dialog: the showing function needs this lock to clear the pointer, so the
    // dialog cannot be destroyed meanwhile.
    std::lock_guard lock(in_process_mutex);
    if (in_process_dialog != nullptr)
        in_process_dialog->close_dialog();
}

}  // namespace quibex
