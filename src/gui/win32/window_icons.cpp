#include "gui/win32/window_icons.h"

#include "common/path_text.h"
#include "image/window_icon_file.h"
#include "platform/runtime_layout.h"

namespace quibex {

namespace fs = std::filesystem;

void set_window_icons(HWND window, const fs::path& ico_file) {
    // Size 0 x 0: the entry's own size; the window shows it as its small and its big icon.
    HANDLE icon =
        LoadImageW(nullptr, ico_file.wstring().c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE);
    if (icon == nullptr)
        return;
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
}

void set_window_icons(HWND window) {
    try {
        const fs::path png = icon_image_file("icon_idle.png");
        const fs::path ico = icon_image_file("icon_idle.ico");
        std::error_code ec;
        const fs::path temp = fs::temp_directory_path(ec);
        if (const auto file = window_icon_file(png, ico, temp))
            set_window_icons(window, *file);
    } catch (const std::exception&) {
    }
}

}  // namespace quibex
