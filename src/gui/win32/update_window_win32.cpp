#include "gui/win32/update_window_win32.h"

#include <mutex>

#include "app/vorsel_quibex_app.h"
#include "gui/win32/windows_update_dialog.h"
#include "ui/update/update_window_process.h"

namespace quibex {

namespace {

// The window shown inside the tray application, for the shutdown to close.
std::mutex in_process_mutex;
WindowsUpdateDialog* in_process_dialog = nullptr;

int run_window_process(const std::vector<std::string>& args, std::ostream& out) {
    UpdateWindowProcessServices services;
    services.show_window = [](const UpdateWindowRequest& request) {
        UpdateDialogOptions options;
        options.info_file = request.info_file;
        WindowsUpdateDialog dialog(request.client, request.info, nullptr, request.localizer,
                                   options);
        dialog.show_dialog();
    };
    return _run_from_cli(args, out, services);
}

void show_in_process(VorselQuibexApp& app, const PendingUpdate& update) {
    WindowsUpdateDialog dialog(app.update_client(), update_info_from(update), &app,
                               app.config_store()->localizer());
    {
        std::lock_guard lock(in_process_mutex);
        in_process_dialog = &dialog;
    }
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

void close_in_process() {
    std::lock_guard lock(in_process_mutex);
    if (in_process_dialog != nullptr)
        in_process_dialog->_close_dialog();
}

}  // namespace

UpdateWindowProvider win32_update_window_provider() {
    UpdateWindowProvider provider;
    provider.run_window_process = run_window_process;
    provider.show_in_process = show_in_process;
    provider.close_in_process = close_in_process;
    return provider;
}

}  // namespace quibex
