#pragma once

// Looking at our windows from outside, as a user (or a screen reader) does, in the tests that
// run on a Wine desktop.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "gui/win32/windows_update_dialog.h"
#include "platform/windows/wide_text.h"
#include "ui/update/update_info.h"

namespace quibex::test {

inline bool wait_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

inline std::string text_of(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return platform::narrow(text);
}

// The keyboard focus of the thread that owns `window`.
inline HWND focus_of(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info))
        return nullptr;
    return info.hwndFocus;
}

inline SIZE client_size(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return {client.right - client.left, client.bottom - client.top};
}

// Shows the window and runs `look` on another thread once it is up; `look` closes it.
inline void with_window(WindowsUpdateDialog& dialog, const std::function<void(HWND)>& look) {
    std::thread outside([&] {
        if (wait_until([&] { return dialog.is_open() && IsWindowVisible(dialog.handle()); }))
            look(dialog.handle());
        else
            ADD_FAILURE() << "the window did not open";
        dialog.close_dialog();
    });
    dialog.show_dialog();
    outside.join();
}

inline UpdateInfo update_info(bool critical, const std::string& notes) {
    UpdateInfo record;
    record.version = "1.2.0";
    record.is_critical = critical;
    record.release_notes = notes;
    record.source = "https://127.0.0.1/software/Vorsel-Quibex-Setup-v1.2.0.exe";
    return record;
}

}  // namespace quibex::test
