#include <windows.h>

#include <csignal>
#include <mutex>

#include "platform/signal_watcher.h"

namespace quibex::platform {

namespace {

std::mutex g_callback_mutex;
std::function<void(int)> g_callback;

// Windows runs console control handlers on a thread of their own, so the work may happen
// right here. Returning TRUE keeps the default handler (which ends the process) away.
BOOL WINAPI on_console_event(DWORD event) {
    int signal_number = 0;
    switch (event) {
        case CTRL_C_EVENT:
            signal_number = SIGINT;
            break;
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            signal_number = SIGTERM;
            break;
        default:
            return FALSE;
    }
    std::function<void(int)> callback;
    {
        std::lock_guard lock(g_callback_mutex);
        callback = g_callback;
    }
    if (!callback)
        return FALSE;
    callback(signal_number);
    return TRUE;
}

}  // namespace

void watch_termination_signals(std::function<void(int)> on_signal) {
    {
        std::lock_guard lock(g_callback_mutex);
        g_callback = std::move(on_signal);
    }
    static std::once_flag installed;
    std::call_once(installed, [] { ::SetConsoleCtrlHandler(on_console_event, TRUE); });
}

}  // namespace quibex::platform
