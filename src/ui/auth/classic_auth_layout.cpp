/*
 * Turns the description of one screen into rectangles in device pixels, without touching a
 * toolkit: text sizes come from the caller's measuring callbacks. A running y stacks the texts,
 * the address field and the links from the top, while the button row hangs from the bottom edge.
 * The row takes its sequence from the same function that gives the visual order, so what is drawn
 * and what the keyboard follows agree.
 */
#include "ui/auth/classic_auth_layout.h"

#include "ui/dpi_scale.h"
#include "ui/rounded_button_size.h"

namespace quibex {

// Three passes: links, then the other non-primary buttons backwards, then the primary. On the
// waiting screen (0 resend, 1 change as a link, 2 cancel) this gives 1, 2, 0 whether or not resend
// is primary, so the buttons keep their places when the link expires.
std::vector<std::size_t> visual_button_order(const ClassicAuthScreen& s) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < s.buttons.size(); ++i)
        if (s.buttons[i].link)
            order.push_back(i);
    // The row is filled from the right: the primary button, then the others in the reverse of
    // the model's order. Read left to right, that is the others in reverse, then the primary.
    for (std::size_t i = s.buttons.size(); i-- > 0;)
        if (!s.buttons[i].link && !s.buttons[i].primary)
            order.push_back(i);
    for (std::size_t i = 0; i < s.buttons.size(); ++i)
        if (!s.buttons[i].link && s.buttons[i].primary)
            order.push_back(i);
    return order;
}

ClassicAuthLayout layout_classic_auth(const ClassicAuthScreen& s, const std::string& brand,
                                      const ClassicAuthMeasure& measure, int dpi,
                                      const design::Palette& palette) {
    const auto px = [dpi](double logical) { return scale_to_dpi(logical, dpi); };
    ClassicAuthLayout out;
    // At 96 dpi the column runs from 32 to 428, so the texts wrap at 396 pixels.
    const int left = px(32);
    const int right = px(ClassicAuthModel::WIDTH - 32);
    const int width = right - left;
    int y = px(28);

    out.icon = {left, y, px(28), px(28)};
    const int brand_height = measure.line_height(ClassicAuthFont::brand);
    out.texts.push_back(
        {brand,
         {left + px(38), y + (px(28) - brand_height) / 2, right - left - px(38), brand_height},
         ClassicAuthFont::brand,
         palette.muted});
    y += px(28 + 22);
    const auto add = [&](const std::string& text, ClassicAuthFont font, std::uint32_t colour,
                         int gap) {
        // An empty text takes neither height nor gap, so lines such as status or error leave no
        // hole when absent.
        if (text.empty())
            return;
        const int height = measure.wrapped_height(text, font, width);
        out.texts.push_back({text, {left, y, width, height}, font, colour});
        y += height + px(gap);
    };
    add(s.title, ClassicAuthFont::title, s.expired ? palette.danger : palette.text, 10);
    add(s.message, ClassicAuthFont::message, palette.muted, 18);
    if (s.address_field) {
        add(s.address_label, ClassicAuthFont::label, palette.text, 6);
        out.field = true;
        out.field_radius = px(design::RADIUS_CONTROL);
        out.field_box = {left, y, width, px(36)};
        const int line = measure.field_line_height;
        // Centres one text line in the box: with a 16 pixel line at 96 dpi it starts 10 below the
        // box's top.
        out.field_edit = {left + px(10), y + (px(36) - line) / 2, width - px(20), line};
        y += px(36 + 10);
    }
    add(s.countdown, ClassicAuthFont::label, palette.text, 10);
    add(s.status, ClassicAuthFont::line, palette.muted, 4);
    add(s.error, ClassicAuthFont::line, palette.danger, 4);

    // Sized first because links and row buttons are written by model index, in two separate loops.
    out.buttons.resize(s.buttons.size());
    // Links in a row below the texts, in the model's order.
    int x = left;
    const int link_height = measure.line_height(ClassicAuthFont::label) + px(4);
    for (std::size_t i = 0; i < s.buttons.size(); ++i) {
        if (!s.buttons[i].link)
            continue;
        const int w = measure.text_width(s.buttons[i].label, ClassicAuthFont::label) + px(2);
        out.buttons[i] = {x, y + px(2), w, link_height};
        x += w + px(20);
    }
    // Buttons at the bottom right, placed from the right end.
    std::vector<std::size_t> row;
    // Inserting at the front reverses the left-to-right order, so the row starts with the
    // rightmost button, which is placed first.
    for (const std::size_t i : visual_button_order(s))
        if (!s.buttons[i].link)
            row.insert(row.begin(), i);
    const int button_height = px(ROUNDED_BUTTON_HEIGHT);
    // The bottom edge depends on the window height alone, not on y: at 96 dpi it is 380 - 24 =
    // 356.
    const int button_top = px(ClassicAuthModel::HEIGHT - 24) - button_height;
    int button_right = right;
    for (const std::size_t i : row) {
        const int w = px(static_cast<int>(rounded_button_width(s.buttons[i].label)));
        out.buttons[i] = {button_right - w, button_top, w, button_height};
        button_right -= w + px(10);
    }
    return out;
}

}  // namespace quibex
