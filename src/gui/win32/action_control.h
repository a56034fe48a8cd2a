#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "gui/win32/accessible_action.h"

namespace quibex {

// A control of the desktop windows that we draw ourselves and that runs one command: a rounded
// button or a text link. It takes the keyboard focus; a press of the primary mouse button acts
// at once (no release needed); Return and space act (a held key's repeat does not); Tab and
// Shift+Tab move to the next or previous control. A disabled control ignores all input.
// Subclasses draw it and name it in the log. Screen readers learn its label as its name and
// its kind as its role (a button or a link), and may make it act.
class ActionControl {
  public:
    virtual ~ActionControl();
    ActionControl(const ActionControl&) = delete;
    ActionControl& operator=(const ActionControl&) = delete;

    HWND handle() const { return window_; }
    const std::string& label() const { return label_; }
    bool enabled() const { return enabled_; }
    // A new label in the same place; the caller sizes the control for it.
    void set_label(std::string label);
    // A new place and font, as the window's resolution changes; the old font may go after.
    void place(const RECT& rect, HFONT font);
    virtual void set_enabled(bool enabled);
    // What a click does: logs "<kind> clicked: <label>", takes the focus, then runs the
    // command. A failing command is logged as "<kind> command error: …"; the window stays.
    void act();

  protected:
    struct Kind {
        const wchar_t* window_class;
        const char* log_name;  // "Rounded button", "Link"
        const char* what;      // in errors: "the button", "the link"
        WORD cursor;           // an IDC_ number
        AccessibleRole role;
    };
    ActionControl(const Kind& kind, HWND parent, const RECT& rect, std::string label, HFONT font,
                  std::function<void()> command);

    // Paints the whole client area; the window background behind it is the subclass's to draw.
    virtual void paint(HDC dc, const RECT& client) = 0;
    // Runs right before the command (a button brings its window forward).
    virtual void before_command() {}
    bool focused() const { return enabled_ && GetFocus() == window_; }
    HFONT font() const { return font_; }
    // Logical pixels at the resolution the control is drawn at.
    int px(int logical) const;

  private:
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);

    const char* log_name_;
    AccessibleRole role_;
    HWND window_ = nullptr;
    std::string label_;
    HFONT font_;
    std::function<void()> command_;
    bool enabled_ = true;
};

}  // namespace quibex
