/*
 * Checks the geometry that layout_classic_auth computes for three sample screens, with no window
 * or real fonts involved. fake_measure supplies predictable text sizes, the screen builders supply
 * the content, and the parameterised test compares the resulting rectangles at 96 or 144 dpi. Two
 * plain tests cover the button order and the heading colour of an expired screen. The layout's
 * button rectangles are matched to the screen's buttons by index, so both lists have to keep the
 * model's order even where the visual order differs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ui/auth/classic_auth_layout.h"

namespace quibex {
namespace {

using Button = ClassicAuthScreen::Button;

// A stand-in for the toolkit's measuring: 8 px per character, a line height for each font.
ClassicAuthMeasure fake_measure() {
    // The measure knows no dpi: at 144 dpi the texts keep their pixel size while the margins grow
    // by half.
    ClassicAuthMeasure m;
    m.line_height = [](ClassicAuthFont font) {
        switch (font) {
            case ClassicAuthFont::title:
                return 26;
            case ClassicAuthFont::message:
                return 18;
            default:
                return 16;
        }
    };
    // Captures a copy of line_height, so that one has to be set first, and the returned measure
    // holds no reference to the local m.
    m.wrapped_height = [line = m.line_height](const std::string& text, ClassicAuthFont font,
                                              int width) {
        // At least one character per line, which keeps the division below from dividing by zero
        // when the width is under 8 px.
        const int chars_per_line = std::max(1, width / 8);
        // Rounds up: 80 characters at 12 per line give (80 + 11) / 12 = 7 lines. An empty text
        // gives 0 and is raised to one line below.
        const int lines = (static_cast<int>(text.size()) + chars_per_line - 1) / chars_per_line;
        return std::max(1, lines) * line(font);
    };
    m.text_width = [](const std::string& text, ClassicAuthFont) {
        return static_cast<int>(text.size()) * 8;
    };
    m.field_line_height = 18;
    return m;
}

ClassicAuthScreen email_screen() {
    ClassicAuthScreen s;
    s.name = "email";
    s.title = "Sign in";
    s.message = "Enter your work e-mail address. We will send you a link to activate this device.";
    s.address_field = true;
    s.address_label = "E-mail address";
    s.error = "Enter a valid e-mail address.";
    // The first flag marks the primary button and the last one a link. The primary button stands
    // first here although the layout puts it last in the row, so the geometry test sees the
    // reordering.
    s.buttons = {Button{"submit", "Send activation link", true, true, false},
                 Button{"cancel", "Cancel", false, true, false}};
    return s;
}

// The one sample with a link button, so the link branch of the geometry test runs only for this
// screen.
ClassicAuthScreen waiting_screen() {
    ClassicAuthScreen s;
    s.name = "waiting";
    s.title = "Kijk in je inbox";
    s.message =
        "We hebben een activatielink gestuurd naar nl.user@example.org. Open de link op "
        "een willekeurig apparaat om het aanmelden af te ronden.";
    s.countdown = "Link verloopt over 1:45";
    s.status = "Wachten tot je de link opent...";
    s.buttons = {Button{"resend", "Nieuwe link versturen", true, true, false},
                 Button{"change", "Ander adres gebruiken", false, true, true},
                 Button{"cancel", "Annuleren", false, true, false}};
    return s;
}

// Has neither a field nor a link: the layout must report no field, and both buttons belong to the
// bottom row.
ClassicAuthScreen signout_screen() {
    ClassicAuthScreen s;
    s.name = "signout";
    s.title = "Sign out";
    s.message = "Sign this device out of the upload service? Uploads stop until you sign in again.";
    s.buttons = {Button{"signout", "Sign out", true, true, false},
                 Button{"cancel", "Cancel", false, true, false}};
    return s;
}

// The comparisons are strict, so boxes that only touch do not overlap: one ending at x 10 and one
// starting at x 10 give 10 < 10, which is false.
bool overlap(const LayoutRect& a, const LayoutRect& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

// The name becomes the suffix of the test's name, so it must be unique and made of letters, digits
// and underscores.
struct Case {
    const char* name;
    ClassicAuthScreen screen;
    int dpi;
};

class ClassicAuthLayoutTest : public testing::TestWithParam<Case> {};

// What every screen keeps to at every resolution: the margins, the order top to bottom, the
// button row at the bottom right with the primary button last, the links below the texts.
TEST_P(ClassicAuthLayoutTest, KeepsTheMarginsAndTheOrder) {
    const Case& c = GetParam();
    const ClassicAuthLayout l =
        layout_classic_auth(c.screen, "Vorsel Quibex", fake_measure(), c.dpi);
    // Scales from 96 dpi in whole pixels: a margin of 32 becomes 32 * 144 / 96 = 48 at 144 dpi.
    const auto px = [&](int logical) { return logical * c.dpi / 96; };
    // The width loses 32 on each side; the height loses 28 at the top and 24 at the bottom.
    const LayoutRect content{px(32), px(28), px(ClassicAuthModel::WIDTH - 64),
                             px(ClassicAuthModel::HEIGHT - 52)};
    const auto inside = [&](const LayoutRect& r) {
        return r.x >= content.x && r.y >= content.y && r.right() <= content.right() &&
               r.bottom() <= content.bottom();
    };

    // Fatal, because the loops below use one index for both lists.
    ASSERT_EQ(l.buttons.size(), c.screen.buttons.size());
    EXPECT_EQ(l.texts.front().text, "Vorsel Quibex");
    EXPECT_TRUE(inside(l.icon));
    EXPECT_GT(l.texts.front().rect.x, l.icon.right());
    // Ends up as the bottom of the lowest text, since each text must start at or below the end of
    // the one before it. Links are held against it further down.
    int last_text_bottom = 0;
    for (std::size_t i = 0; i < l.texts.size(); ++i) {
        EXPECT_TRUE(inside(l.texts[i].rect)) << l.texts[i].text;
        if (i > 0) {
            EXPECT_GE(l.texts[i].rect.y, l.texts[i - 1].rect.bottom()) << l.texts[i].text;
            last_text_bottom = l.texts[i].rect.bottom();
        }
    }
    // The product name is text 0 and the title text 1; the colour test below relies on the same
    // index.
    EXPECT_EQ(l.texts[1].text, c.screen.title);

    EXPECT_EQ(l.field, c.screen.address_field);
    if (l.field) {
        EXPECT_TRUE(inside(l.field_box));
        // Found by its text rather than by a fixed index; the assertion after it stops the test
        // before an end iterator is dereferenced.
        const auto label = std::find_if(l.texts.begin(), l.texts.end(), [&](const auto& t) {
            return t.text == c.screen.address_label;
        });
        ASSERT_NE(label, l.texts.end());
        EXPECT_GE(l.field_box.y, label->rect.bottom());
        const LayoutRect& e = l.field_edit;
        // Strictly inside, so at least a pixel of the box stays free around the edit control on
        // all four sides.
        EXPECT_TRUE(e.x > l.field_box.x && e.y > l.field_box.y && e.right() < l.field_box.right() &&
                    e.bottom() < l.field_box.bottom());
        for (const auto& t : l.texts)
            EXPECT_FALSE(overlap(t.rect, l.field_box)) << t.text;
    }

    const LayoutRect* primary = nullptr;
    for (std::size_t i = 0; i < l.buttons.size(); ++i) {
        const LayoutRect& b = l.buttons[i];
        EXPECT_TRUE(inside(b)) << c.screen.buttons[i].id;
        for (const auto& t : l.texts)
            EXPECT_FALSE(overlap(t.rect, b)) << t.text << " / " << c.screen.buttons[i].id;
        // Starts at i + 1, so each pair is compared once and no button with itself.
        for (std::size_t j = i + 1; j < l.buttons.size(); ++j)
            EXPECT_FALSE(overlap(b, l.buttons[j]));
        if (c.screen.buttons[i].link) {
            EXPECT_EQ(b.x, content.x);
            EXPECT_GE(b.y, last_text_bottom);
        } else {
            EXPECT_EQ(b.bottom(), content.bottom()) << c.screen.buttons[i].id;
            if (c.screen.buttons[i].primary)
                primary = &b;
        }
    }
    // Stays null when no button of the row is primary, since links never set it; the checks below
    // dereference it.
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->right(), content.right());
    // The primary button is told apart by its address within l.buttons, which does not change
    // after the layout is made.
    for (std::size_t i = 0; i < l.buttons.size(); ++i)
        if (!c.screen.buttons[i].link && &l.buttons[i] != primary) {
            EXPECT_LT(l.buttons[i].right(), primary->x);
        }
}

// Tab walks the buttons as they stand: links first, then the row left to right with the
// primary button last, whatever the model's order.
TEST(ClassicAuthLayout, TabOrderIsTheVisualOrder) {
    const auto b = [](const char* id, bool primary, bool link) {
        return ClassicAuthScreen::Button{id, id, primary, true, link};
    };
    struct OrderCase {
        std::vector<ClassicAuthScreen::Button> buttons;
        std::vector<std::string> order;
    };
    // The second case has no primary button: "resend" still ends up rightmost, because the row
    // runs against the model's order. The last case is a screen without buttons.
    const std::vector<OrderCase> cases{
        {{b("submit", true, false), b("cancel", false, false)}, {"cancel", "submit"}},
        {{b("resend", false, false), b("change", false, true), b("cancel", false, false)},
         {"change", "cancel", "resend"}},
        {{b("resend", true, false), b("change", false, true), b("cancel", false, false)},
         {"change", "cancel", "resend"}},
        {{b("close", true, false)}, {"close"}},
        {{}, {}},
    };
    for (const OrderCase& c : cases) {
        ClassicAuthScreen s;
        s.buttons = c.buttons;
        std::vector<std::string> ids;
        // The order consists of indices into s.buttons, so it can address the layout's rectangles
        // as well.
        for (const std::size_t i : visual_button_order(s))
            ids.push_back(s.buttons[i].id);
        EXPECT_EQ(ids, c.order);
        // The row is laid out in the same order.
        const ClassicAuthLayout l = layout_classic_auth(s, "Vorsel Quibex", fake_measure(), 96);
        // Below any valid x, so a first button at 0 would pass too. Links are skipped because they
        // do not stand in the row.
        int last_x = -1;
        for (const std::size_t i : visual_button_order(s)) {
            if (s.buttons[i].link)
                continue;
            EXPECT_GT(l.buttons[i].x, last_x) << s.buttons[i].id;
            last_x = l.buttons[i].x;
        }
    }
}

// The same screen is laid out before and after setting expired, so the flag alone accounts for the
// change from the text colour to the danger colour.
TEST(ClassicAuthLayout, AnExpiredLinkHasItsHeadingInTheErrorColour) {
    for (const auto theme : {design::Theme::light, design::Theme::dark}) {
        const design::Palette& p = design::palette(theme);
        ClassicAuthScreen s = waiting_screen();
        EXPECT_EQ(layout_classic_auth(s, "Q", fake_measure(), 96, p).texts[1].colour, p.text);
        s.expired = true;
        EXPECT_EQ(layout_classic_auth(s, "Q", fake_measure(), 96, p).texts[1].colour, p.danger);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ClassicAuthLayoutTest,
                         testing::Values(Case{"email", email_screen(), 96},
                                         Case{"email_150", email_screen(), 144},
                                         Case{"waiting_nl", waiting_screen(), 96},
                                         Case{"waiting_nl_150", waiting_screen(), 144},
                                         Case{"signout", signout_screen(), 96}),
                         [](const testing::TestParamInfo<Case>& param) {
                             // Gives readable names such as
                             // Screens/ClassicAuthLayoutTest.KeepsTheMarginsAndTheOrder/email_150
                             // instead of a running number.
                             return param.param.name;
                         });

}  // namespace
}  // namespace quibex
