/*
 * Registers each window class name once per process and throws when Windows refuses.
 */
#include "gui/win32/window_class.h"

#include <mutex>
#include <set>
#include <stdexcept>
#include <string>

namespace quibex {

void register_window_class_once(const wchar_t* name, WNDPROC procedure, const char* what,
                                WORD cursor) {
    // Shared by all calls, so that two threads cannot both find a name absent and register it
    // twice.
    static std::mutex mutex;
    static std::set<std::wstring> registered;
    std::lock_guard lock(mutex);
    if (registered.count(name) > 0)
        return;
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(cursor));
    window_class.lpszClassName = name;
    if (RegisterClassW(&window_class) == 0)
        throw std::runtime_error(std::string("RegisterClassW failed for ") + what + " (error " +
                                 std::to_string(GetLastError()) + ")");
    // Recorded only after success, so a name that failed is tried again on the next call.
    registered.insert(name);
}

}  // namespace quibex
