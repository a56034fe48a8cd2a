#pragma once

#include <windows.h>

namespace quibex {

// What assistive technology learns of a control we draw ourselves: its name (the window
// text), its role, and its state (focusable, focused, unavailable, invisible). The standard
// object of the window answers everything else (place, parent, navigation).
enum class AccessibleRole { push_button, link };

// The message the control receives when a screen reader asks it to act (its default action);
// posted, so that the action runs on the control's own thread.
inline constexpr UINT ACCESSIBLE_ACT = WM_USER + 1;

// The answer to WM_GETOBJECT for a control of `role`: an accessible object for OBJID_CLIENT,
// 0 (let the system answer) for every other object id.
LRESULT answer_get_object(HWND control, AccessibleRole role, WPARAM wparam, LPARAM lparam);

}  // namespace quibex
