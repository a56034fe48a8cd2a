#pragma once

#include <windows.h>

#include <string>

#include "notifications/notification_service.h"

namespace quibex {

// Where notices appear on Windows: as a balloon of the tray's own icon (Windows 10 and later
// show it as a toast) while the tray has one. Before the tray's icon exists, and in a process
// without a tray, a hidden icon of our own carries the balloon and is removed once the balloon
// is over, so that a second icon never stays in the notification area.

// The tray announces its icon after adding it, and withdraws it before deleting it.
void attach_balloon_icon(HWND window, UINT id);
void detach_balloon_icon();

// The balloon's picture for a level: NIIF_ERROR, NIIF_WARNING, or none for information.
DWORD balloon_info_flags(NoticeLevel level);

// Shows one balloon with the default sound and the level's picture, the texts cut to the
// balloon's fields. Throws std::runtime_error when the notification area refuses it.
void show_balloon(const std::string& title, const std::string& message,
                  NoticeLevel level = NoticeLevel::info);

// Removes a notice icon of our own at once; for a process that is about to end.
void remove_notice_icon();

}  // namespace quibex
