#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/auth/classic_auth_model.h"
#include "ui/design/design_values.h"
#include "ui/update/update_window_layout.h"

namespace quibex {

// The fonts of the classic windows; the toolkit makes them and measures text in them.
enum class ClassicAuthFont { brand, title, message, label, line };

struct ClassicAuthMeasure {
    // The height of `text` wrapped to `width` pixels.
    std::function<int(const std::string& text, ClassicAuthFont font, int width)> wrapped_height;
    std::function<int(ClassicAuthFont font)> line_height;
    std::function<int(const std::string& text, ClassicAuthFont font)> text_width;
    // The height of one line in the address field's font.
    int field_line_height = 16;
};

struct ClassicAuthText {
    std::string text;
    LayoutRect rect;
    ClassicAuthFont font;
    std::uint32_t colour;
};

// Where everything of one screen goes, in device pixels: the Win32 window places its controls
// and draws its texts from this, in the same order and spacing as the Qt window's layout.
struct ClassicAuthLayout {
    LayoutRect icon;
    std::vector<ClassicAuthText> texts;  // the brand first, then top to bottom
    bool field = false;
    LayoutRect field_box;   // the drawn box of the address field
    LayoutRect field_edit;  // the text inside it
    int field_radius = 8;
    std::vector<LayoutRect> buttons;  // one for each of the screen's buttons, in its order
};

// `brand` is shown beside the icon; `dpi` scales the logical pixels (96 is 1:1); the texts take
// their colours from `palette`.
ClassicAuthLayout layout_classic_auth(
    const ClassicAuthScreen& screen, const std::string& brand, const ClassicAuthMeasure& measure,
    int dpi, const design::Palette& palette = design::palette(design::Theme::light));

// The screen's buttons (indexes into screen.buttons) in the order they stand, left to right and
// top to bottom: the links below the texts, then the button row with the primary button last.
// The keyboard's Tab follows it.
std::vector<std::size_t> visual_button_order(const ClassicAuthScreen& screen);

}  // namespace quibex
