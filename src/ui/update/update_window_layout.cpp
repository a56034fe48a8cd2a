/*
 * Computes where the parts of the update window sit, as plain arithmetic without toolkit calls. A
 * running y moves down from the top margin, and each block starts from the bottom of the one
 * before, so resizing or inserting a block shifts all that follow. The window height is settled
 * first, from the two flags alone; the notes box, or else the gap above the buttons, then absorbs
 * what the blocks leave over. The constants are logical and scaled on use, while the line heights
 * arrive in device pixels and must not be scaled again.
 */
#include "ui/update/update_window_layout.h"

#include <algorithm>
#include <cmath>

#include "ui/design/design_values.h"
#include "ui/dpi_scale.h"
#include "ui/rounded_button_size.h"

namespace quibex {

namespace {

constexpr int MARGIN = 25;
constexpr int BOX_GAP_BELOW = 5;
constexpr int BOX_INSET_X = 15;
constexpr int BOX_INSET_Y = 8;
constexpr int VERSION_BOX_HEIGHT = 60;
constexpr int WARNING_BOX_HEIGHT = 60;
constexpr int WARNING_CONTENT_TOP = 10;
constexpr int NOTES_BOX_HEIGHT = 120;
constexpr int NOTES_INSET_X = 15;
constexpr int NOTES_INSET_Y = 12;
constexpr int STATUS_BOX_HEIGHT = 90;
constexpr int BUTTON_GAP = 10;

}  // namespace

// The minimum lifts only the plain window, 250 + 140 = 390; a critical one without notes already
// reaches 470.
int update_window_height(bool critical, bool has_notes) {
    const int height = 250 + (critical ? 80 : 0) + (has_notes ? 150 : 0) + 140;
    return std::max(450, height);
}

UpdateWindowLayout layout_update_window(bool critical, bool has_notes,
                                        const UpdateButtonLabels& labels,
                                        const UpdateLineHeights& lines, int dpi) {
    const auto px = [dpi](double logical) { return scale_to_dpi(logical, dpi); };
    UpdateWindowLayout l;
    l.dpi = dpi;
    l.width = px(UPDATE_WINDOW_WIDTH);
    l.height = px(update_window_height(critical, has_notes));
    l.box_radius = px(design::RADIUS_CARD);
    const int margin = px(MARGIN);
    // Taken from the scaled width less two scaled margins, so left and right stay equal at any
    // resolution; at 96 dpi it is 540 - 50 = 490.
    const int inner = l.width - 2 * margin;
    const int box_gap = px(BOX_GAP_BELOW);
    const int box_inset_x = px(BOX_INSET_X);
    int y = margin;

    l.title = {margin, y, inner, lines.title};
    y = l.title.bottom() + px(4);

    y += px(15);
    l.version_heading = {margin, y, inner, lines.heading};
    y = l.version_heading.bottom() + px(8);
    l.version_box = {margin, y, inner, px(VERSION_BOX_HEIGHT)};
    l.current_line = {margin + box_inset_x, y + px(BOX_INSET_Y), inner - 2 * box_inset_x,
                      lines.version};
    // Same column, width and font as the current version, so only y differs.
    l.available_line = l.current_line;
    l.available_line.y = l.current_line.bottom() + px(2);
    y = l.version_box.bottom() + box_gap;

    if (critical) {
        y += px(10);
        l.warning_box = LayoutRect{margin, y, inner, px(WARNING_BOX_HEIGHT)};
        l.warning_title = {margin + box_inset_x, y + px(WARNING_CONTENT_TOP),
                           inner - 2 * box_inset_x, lines.warning_title};
        // Copied for x and width only: the text below the title has a font of its own, hence the
        // separate height.
        l.warning_text = l.warning_title;
        l.warning_text.y = l.warning_title.bottom() + px(2);
        l.warning_text.height = lines.warning_text;
        y = l.warning_box->bottom() + box_gap;
    }

    const int button_height = px(ROUNDED_BUTTON_HEIGHT);
    // What follows the notes, so that the notes box can take whatever height is left.
    const int below_notes =
        px(15) + px(STATUS_BOX_HEIGHT) + box_gap + px(15) + button_height + margin;
    if (has_notes) {
        y += px(15);
        l.notes_heading = LayoutRect{margin, y, inner, lines.heading};
        y = l.notes_heading->bottom() + px(8);
        // At 96 dpi with the default line heights, a window that is not critical has its notes box
        // at y = 206. That makes 206 + 120 + 5 + 150 plus the button height out of 540, so 59 less
        // the button height is spare. Taller lines can turn this negative; the box then stays at
        // its base height.
        const int spare = l.height - (y + px(NOTES_BOX_HEIGHT) + box_gap + below_notes);
        l.notes_box = LayoutRect{margin, y, inner, px(NOTES_BOX_HEIGHT) + std::max(0, spare)};
        l.notes_text = {margin + px(NOTES_INSET_X), y + px(NOTES_INSET_Y),
                        inner - 2 * px(NOTES_INSET_X), l.notes_box->height - 2 * px(NOTES_INSET_Y)};
        y = l.notes_box->bottom() + box_gap;
    }

    y += px(15);
    l.status_box = {margin, y, inner, px(STATUS_BOX_HEIGHT)};
    l.status_line = {margin + box_inset_x, y + px(8), inner - 2 * box_inset_x, lines.status};
    y = l.status_box.bottom() + box_gap;

    y += px(15);
    // The button row keeps its 25 px to the bottom edge; without notes to take it, the spare
    // height of the minimum window size lies above the row.
    y = std::max(y, l.height - margin - button_height);
    std::vector<std::pair<UpdateButton, double>> row{
        {UpdateButton::download, rounded_button_width(labels.download)},
        {UpdateButton::install, rounded_button_width(labels.install)}};
    // A critical update has no "Later", but still a way out: the same place closes the window.
    row.emplace_back(UpdateButton::later, rounded_button_width(labels.later));
    const int gap = px(BUTTON_GAP);
    int total = gap * static_cast<int>(row.size() - 1);
    // Widths are rounded to whole logical pixels before scaling (120.6 counts as 121). The loop
    // below must round the same way, or the row would no longer match this total and sit off
    // centre.
    for (const auto& [role, width] : row)
        total += px(static_cast<double>(std::lround(width)));
    int x = (l.width - total) / 2;
    for (const auto& [role, width] : row) {
        const int w = px(static_cast<double>(std::lround(width)));
        l.buttons.push_back({role, width, {x, y, w, button_height}});
        x += w + gap;
    }
    return l;
}

ScreenPoint centred_on_screen(int screen_width, int screen_height, int width, int height) {
    // Floor division, also for a window larger than the screen.
    const auto floor_div = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    // A window 5 pixels wider than the screen gets x = -3, where plain C++ division would round
    // towards zero and give -2.
    return {floor_div(screen_width - width, 2), floor_div(screen_height - height, 2)};
}

}  // namespace quibex
