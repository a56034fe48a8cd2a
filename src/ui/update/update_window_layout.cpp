#include "ui/update/update_window_layout.h"

#include <algorithm>
#include <cmath>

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

int update_window_height(bool critical, bool has_notes) {
    const int height = 250 + (critical ? 80 : 0) + (has_notes ? 150 : 0) + 140;
    return std::max(450, height);
}

UpdateWindowLayout layout_update_window(bool critical, bool has_notes,
                                        const UpdateButtonLabels& labels,
                                        const UpdateLineHeights& lines) {
    UpdateWindowLayout l;
    l.height = update_window_height(critical, has_notes);
    const int inner = l.width - 2 * MARGIN;
    int y = MARGIN;

    l.title = {MARGIN, y, inner, lines.title};
    y = l.title.bottom() + 4;

    y += 15;
    l.version_heading = {MARGIN, y, inner, lines.heading};
    y = l.version_heading.bottom() + 8;
    l.version_box = {MARGIN, y, inner, VERSION_BOX_HEIGHT};
    l.current_line = {MARGIN + BOX_INSET_X, y + BOX_INSET_Y, inner - 2 * BOX_INSET_X,
                      lines.version};
    l.available_line = l.current_line;
    l.available_line.y = l.current_line.bottom() + 2;
    y = l.version_box.bottom() + BOX_GAP_BELOW;

    if (critical) {
        y += 10;
        l.warning_box = LayoutRect{MARGIN, y, inner, WARNING_BOX_HEIGHT};
        l.warning_title = {MARGIN + BOX_INSET_X, y + WARNING_CONTENT_TOP, inner - 2 * BOX_INSET_X,
                           lines.warning_title};
        l.warning_text = l.warning_title;
        l.warning_text.y = l.warning_title.bottom() + 2;
        l.warning_text.height = lines.warning_text;
        y = l.warning_box->bottom() + BOX_GAP_BELOW;
    }

    // What follows the notes, so that the notes box can take whatever height is left.
    const int below_notes =
        15 + STATUS_BOX_HEIGHT + BOX_GAP_BELOW + 15 + ROUNDED_BUTTON_HEIGHT + MARGIN;
    if (has_notes) {
        y += 15;
        l.notes_heading = LayoutRect{MARGIN, y, inner, lines.heading};
        y = l.notes_heading->bottom() + 8;
        const int spare = l.height - (y + NOTES_BOX_HEIGHT + BOX_GAP_BELOW + below_notes);
        l.notes_box = LayoutRect{MARGIN, y, inner, NOTES_BOX_HEIGHT + std::max(0, spare)};
        l.notes_text = {MARGIN + NOTES_INSET_X, y + NOTES_INSET_Y, inner - 2 * NOTES_INSET_X,
                        l.notes_box->height - 2 * NOTES_INSET_Y};
        y = l.notes_box->bottom() + BOX_GAP_BELOW;
    }

    y += 15;
    l.status_box = {MARGIN, y, inner, STATUS_BOX_HEIGHT};
    l.status_line = {MARGIN + BOX_INSET_X, y + 8, inner - 2 * BOX_INSET_X, lines.status};
    y = l.status_box.bottom() + BOX_GAP_BELOW;

    y += 15;
    // The button row keeps its 25 px to the bottom edge; without notes to take it, the spare
    // height of the minimum window size lies above the row.
    y = std::max(y, l.height - MARGIN - ROUNDED_BUTTON_HEIGHT);
    std::vector<std::pair<UpdateButton, double>> row{
        {UpdateButton::download, rounded_button_width(labels.download)},
        {UpdateButton::install, rounded_button_width(labels.install)}};
    if (!critical)
        row.emplace_back(UpdateButton::later, rounded_button_width(labels.later));
    int total = BUTTON_GAP * static_cast<int>(row.size() - 1);
    for (const auto& [role, width] : row)
        total += static_cast<int>(std::lround(width));
    int x = (l.width - total) / 2;
    for (const auto& [role, width] : row) {
        const int w = static_cast<int>(std::lround(width));
        l.buttons.push_back({role, width, {x, y, w, ROUNDED_BUTTON_HEIGHT}});
        x += w + BUTTON_GAP;
    }
    return l;
}

ScreenPoint centred_on_screen(int screen_width, int screen_height, int width, int height) {
    // Floor division, also for a window larger than the screen.
    const auto floor_div = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    return {floor_div(screen_width - width, 2), floor_div(screen_height - height, 2)};
}

}  // namespace quibex
