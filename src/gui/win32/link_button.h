#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

namespace quibex {

// A lesser action drawn as a text link in the dark look: the label in the accent colour,
// underlined while it has the keyboard focus, grey while disabled. A click, Return or space
// runs the command; Tab and Shift+Tab move on as from a rounded button.
class LinkButton {
  public:
    LinkButton(HWND parent, const RECT& rect, std::string label, HFONT font,
               std::function<void()> command);
    ~LinkButton();
    LinkButton(const LinkButton&) = delete;
    LinkButton& operator=(const LinkButton&) = delete;

    HWND handle() const { return window_; }
    bool enabled() const { return enabled_; }
    // A new label in the same place; the caller sizes the button for it.
    void set_label(std::string label);
    void set_enabled(bool enabled);
    void act();

  private:
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
    void paint();

    HWND window_ = nullptr;
    std::string label_;
    HFONT font_;
    std::function<void()> command_;
    bool enabled_ = true;
};

// The width `label` takes in `font`, in pixels.
int text_width(HFONT font, const std::string& label);

}  // namespace quibex
