#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "gui/win32/action_control.h"

namespace quibex {

// A flat button with rounded corners in the dark look: its own colour and white text while
// enabled, a grey fill and grey text while disabled, a thin outline while it has the keyboard
// focus, no hover effect. Input as for every ActionControl.
class RoundedButton final : public ActionControl {
  public:
    RoundedButton(HWND parent, const RECT& rect, std::string label, std::uint32_t colour,
                  HFONT font, std::function<void()> command);

    // Recolours the button; enabling it also gives it the focus.
    void set_enabled(bool enabled) override;

  private:
    void paint(HDC dc, const RECT& client) override;
    // A click brings the button's window forward first.
    void before_command() override;

    std::uint32_t colour_;
};

}  // namespace quibex
