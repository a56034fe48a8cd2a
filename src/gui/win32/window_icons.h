#pragma once

#include <windows.h>

#include <filesystem>

namespace quibex {

// Gives a window the program's idle icon as its small and big icon: the shipped
// "resources/icons/icon_idle.ico", or one made from "icon_idle.png" as "quibex_idle.ico" in
// the temporary folder. Every error is ignored: the window keeps the default icon.
void set_window_icons(HWND window);

// The same with an icon file of the caller's choice.
void set_window_icons(HWND window, const std::filesystem::path& ico_file);

}  // namespace quibex
