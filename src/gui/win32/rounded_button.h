#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "gui/win32/action_control.h"
#include "ui/design/design_values.h"

namespace quibex {

// A flat button with rounded, anti-aliased corners in the colours of its role
// (design::button_colours), greyed while disabled, a ring in its label's colour inside the edge
// while it has the keyboard focus, no hover effect. Input as for every ActionControl.
class RoundedButton final : public ActionControl {
  public:
    RoundedButton(HWND parent, const RECT& rect, std::string label, design::ButtonRole role,
                  HFONT font, std::function<void()> command);

    // Recolours the button; enabling it also gives it the focus.
    void set_enabled(bool enabled) override;

  private:
    void paint(HDC dc, const RECT& client) override;
    // A click brings the button's window forward first.
    void before_command() override;

    design::ButtonRole role_;
};

}  // namespace quibex
