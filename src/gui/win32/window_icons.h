#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>

namespace quibex {

// The program's idle icon file: the shipped "resources/icons/icon_idle.ico", or one made from
// "icon_idle.png" as "quibex_idle.ico" in the temporary folder; nothing when neither works.
std::optional<std::filesystem::path> idle_icon_file();

// Gives a window the program's idle icon as its small (caption) and big (task switcher) icon,
// each taken from the icon file at the size the system wants at `dpi`, so that no 16 px
// picture is stretched on a scaled display. Icons the window had from here before are freed.
// Every error is ignored: the window keeps the default icon.
void set_window_icons(HWND window, int dpi);

// An icon of `size` x `size` pixels from the idle icon file (the nearest entry, scaled by the
// system), or null.
HICON load_idle_icon(int size);

}  // namespace quibex
