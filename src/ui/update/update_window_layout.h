#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/layout_rect.h"

namespace quibex {

inline constexpr int UPDATE_WINDOW_WIDTH = 540;

// Height of the client area in logical pixels: 250, plus 80 for a critical update, plus 150
// with release notes, plus 140, and at least 450 (450, 470, 540 or 620).
int update_window_height(bool critical, bool has_notes);

// The heights of one line of text in each font, as the toolkit measures them at the window's
// resolution (device pixels).
struct UpdateLineHeights {
    int title = 26;
    int heading = 20;
    int version = 16;
    int warning_title = 18;
    int warning_text = 16;
    int status = 18;
};

enum class UpdateButton { download, install, later };

struct UpdateButtonSlot {
    UpdateButton role;
    double width;  // logical, from the label (rounded_button_width); rect holds it scaled
    LayoutRect rect;
};

// Where everything sits in the client area, in device pixels: top to bottom with 25 px side
// margins (logical, like every length here); the button row ends 25 px above the bottom. With
// release notes the notes box takes the spare height, without them it lies between the status
// box and the buttons.
struct UpdateWindowLayout {
    int dpi = 96;
    int width = UPDATE_WINDOW_WIDTH;
    int height = 0;
    LayoutRect title;
    LayoutRect version_heading;
    LayoutRect version_box;
    LayoutRect current_line;
    LayoutRect available_line;
    std::optional<LayoutRect> warning_box;
    LayoutRect warning_title;
    LayoutRect warning_text;
    std::optional<LayoutRect> notes_heading;
    std::optional<LayoutRect> notes_box;
    LayoutRect notes_text;  // the text area, its scroll bar included
    LayoutRect status_box;
    LayoutRect status_line;
    std::vector<UpdateButtonSlot> buttons;
    int box_radius = 12;
};

struct UpdateButtonLabels {
    std::string download;
    std::string install;
    std::string later;
};

// `dpi` scales the logical pixels (96 is 1:1); the line heights are already at that scale.
UpdateWindowLayout layout_update_window(bool critical, bool has_notes,
                                        const UpdateButtonLabels& labels,
                                        const UpdateLineHeights& lines = {}, int dpi = 96);

// The window's top-left corner that centres it on a screen (integer division, as a toolkit
// positions windows in whole pixels).
struct ScreenPoint {
    int x;
    int y;
};
ScreenPoint centred_on_screen(int screen_width, int screen_height, int width, int height);

}  // namespace quibex
