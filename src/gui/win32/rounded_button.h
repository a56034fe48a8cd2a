#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

namespace quibex {

// A flat button with rounded corners in the dark look: its own colour and white text while
// enabled, a grey fill and grey text while disabled. It takes the keyboard focus; Return and
// space act like a click; Tab and Shift+Tab move to the next or previous control. A disabled
// button ignores all input. A press of the primary mouse button acts at once (no release
// needed), there is no hover effect, and a focused button shows a thin outline.
class RoundedButton {
  public:
    RoundedButton(HWND parent, const RECT& rect, std::string label, std::uint32_t colour,
                  HFONT font, std::function<void()> command);
    ~RoundedButton();
    RoundedButton(const RoundedButton&) = delete;
    RoundedButton& operator=(const RoundedButton&) = delete;

    HWND handle() const { return window_; }
    const std::string& label() const { return label_; }
    bool enabled() const { return enabled_; }
    // A new label in the same place; the caller sizes the button for it.
    void set_label(std::string label);
    // Recolours the button; enabling it also gives it the focus.
    void set_enabled(bool enabled);
    // What a click does: logs "Rounded button clicked: <label>", brings the window and the
    // button forward, then runs the command. A failing command is logged, the window stays.
    void act();

  private:
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
    void paint();

    HWND window_ = nullptr;
    std::string label_;
    std::uint32_t colour_;
    HFONT font_;
    std::function<void()> command_;
    bool enabled_ = true;
};

}  // namespace quibex
