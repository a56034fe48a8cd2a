/*
 * Finds the idle icon file, loads it at a given size and sets it as a window's small and big icon.
 * A failure on the way becomes an empty or null result, and that icon is left as it was.
 */
#include "gui/win32/window_icons.h"

#include "gui/win32/window_dpi.h"
#include "image/window_icon_file.h"
#include "platform/runtime_layout.h"

namespace quibex {

namespace fs = std::filesystem;

std::optional<fs::path> idle_icon_file() {
    try {
        const fs::path png = icon_image_file("icon_idle.png");
        const fs::path ico = icon_image_file("icon_idle.ico");
        // With an error code, a failed lookup of the temporary folder gives an empty path instead
        // of an exception.
        std::error_code ec;
        return window_icon_file(png, ico, fs::temp_directory_path(ec));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

HICON load_idle_icon(int size) {
    const auto file = idle_icon_file();
    if (!file)
        return nullptr;
    return static_cast<HICON>(
        LoadImageW(nullptr, file->wstring().c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE));
}

void set_window_icons(HWND window, int dpi) {
    const struct {
        WPARAM which;
        int metric;
    } kinds[] = {{ICON_SMALL, SM_CXSMICON}, {ICON_BIG, SM_CXICON}};
    for (const auto& kind : kinds) {
        HICON icon = load_idle_icon(system_metric_at(kind.metric, dpi));
        if (icon == nullptr)
            continue;
        const auto previous =
            SendMessageW(window, WM_SETICON, kind.which, reinterpret_cast<LPARAM>(icon));
        // WM_SETICON returns the icon it replaced, which is destroyed only once the window has the
        // new one. The window must therefore not hold an icon that something else still uses.
        if (previous != 0)
            DestroyIcon(reinterpret_cast<HICON>(previous));
    }
}

}  // namespace quibex
