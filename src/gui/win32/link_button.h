#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "gui/win32/action_control.h"

namespace quibex {

// A lesser action drawn as a text link: the label in the accent colour,
// underlined while it has the keyboard focus, grey while disabled. Input as for every
// ActionControl.
class LinkButton final : public ActionControl {
  public:
    LinkButton(HWND parent, const RECT& rect, std::string label, HFONT font,
               std::function<void()> command);

  private:
    void paint(HDC dc, const RECT& client) override;
};

// The width `label` takes in `font`, in pixels.
int text_width(HFONT font, const std::string& label);

}  // namespace quibex
