/*
 * Tests contrast_ratio on known colour pairs and then uses it to hold the palettes of both themes
 * to their required contrast. The pairs are stored as pointers to Palette members, so a single
 * table serves every palette object. A colour combination is checked only if it has a row in that
 * table, so a new one in the UI needs a new row here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/design/contrast.h"
#include "ui/design/design_values.h"

namespace quibex::design {
namespace {

// By the WCAG formula black and white give (1 + 0.05) / (0 + 0.05) = 21, and two equal colours
// give 1. The lighter colour goes on top whichever argument it is, so swapping them changes
// nothing.
TEST(ContrastRatio, MatchesKnownValues) {
    struct RatioCase {
        std::uint32_t a, b;
        double ratio;
    };
    const std::vector<RatioCase> cases{
        {0x000000, 0xffffff, 21.0},  // the extremes, either order
        {0xffffff, 0x000000, 21.0}, {0x777777, 0x777777, 1.0},
        {0x767676, 0xffffff, 4.54},  // the lightest grey that passes for text on white
        {0x949494, 0xffffff, 3.03}, {0xff0000, 0xffffff, 4.0},  // red against white
    };
    // The tolerance matches expected values rounded to two decimals; a failure prints the colours
    // in hex, as they are written in the table.
    for (const RatioCase& c : cases)
        EXPECT_NEAR(contrast_ratio(c.a, c.b), c.ratio, 0.01) << std::hex << c.a << " " << c.b;
}

// Every text and boundary that a window shows, with what it sits on: the same pairs for
// both themes, so that a colour tuned for one cannot fail in the other.
struct Pair {
    const char* what;
    // Names a member, not a colour: the value is read only when the pointer is applied to a given
    // palette.
    std::uint32_t Palette::*foreground;
    std::uint32_t Palette::*background;
    double required;
};

// A colour returns once for each surface it sits on, because the ratio depends on both. The field
// border, for one, has to stand out from the window outside it and from the field inside it.
const std::vector<Pair> PAIRS{
    {"text on the window", &Palette::text, &Palette::background, TEXT_CONTRAST},
    {"text on a card", &Palette::text, &Palette::surface, TEXT_CONTRAST},
    {"typed text in a field", &Palette::text, &Palette::field, TEXT_CONTRAST},
    {"secondary text on the window", &Palette::muted, &Palette::background, TEXT_CONTRAST},
    {"secondary text on a card", &Palette::muted, &Palette::surface, TEXT_CONTRAST},
    {"footer on the window", &Palette::faint, &Palette::background, TEXT_CONTRAST},
    {"placeholder in a field", &Palette::faint, &Palette::field, TEXT_CONTRAST},
    {"button label on the accent", &Palette::on_accent, &Palette::accent, TEXT_CONTRAST},
    {"button label on hover", &Palette::on_accent, &Palette::accent_hover, TEXT_CONTRAST},
    {"link on the window", &Palette::accent, &Palette::background, TEXT_CONTRAST},
    {"icon on its badge", &Palette::accent, &Palette::accent_soft, BOUNDARY_CONTRAST},
    {"Install label on its fill", &Palette::on_ok, &Palette::ok, TEXT_CONTRAST},
    {"success text on a card", &Palette::ok, &Palette::surface, TEXT_CONTRAST},
    {"success text on the window", &Palette::ok, &Palette::background, TEXT_CONTRAST},
    {"warning text on a card", &Palette::warn, &Palette::surface, TEXT_CONTRAST},
    {"error text on the window", &Palette::danger, &Palette::background, TEXT_CONTRAST},
    {"error text on a card", &Palette::danger, &Palette::surface, TEXT_CONTRAST},
    {"warning title on its box", &Palette::danger, &Palette::danger_soft, TEXT_CONTRAST},
    {"text on the warning box", &Palette::text, &Palette::danger_soft, TEXT_CONTRAST},
    {"field border on the window", &Palette::field_line, &Palette::background, BOUNDARY_CONTRAST},
    {"field border inside the field", &Palette::field_line, &Palette::field, BOUNDARY_CONTRAST},
    {"secondary button edge on a card", &Palette::field_line, &Palette::surface, BOUNDARY_CONTRAST},
    {"invalid field border", &Palette::danger, &Palette::field, BOUNDARY_CONTRAST},
    {"focus ring on the window", &Palette::focus, &Palette::background, BOUNDARY_CONTRAST},
    {"focus ring in a field", &Palette::focus, &Palette::field, BOUNDARY_CONTRAST},
    {"focus ring on a card", &Palette::focus, &Palette::surface, BOUNDARY_CONTRAST},
};

TEST(DesignContrast, EveryTextAndBoundaryMeetsLevelAA) {
    for (const Theme theme : {Theme::light, Theme::dark}) {
        const Palette& p = palette(theme);
        const char* name = theme == Theme::light ? "light" : "dark";
        for (const Pair& pair : PAIRS) {
            // The dot binds tighter than .*, so pair.foreground is read first and then applied to
            // p.
            const double ratio = contrast_ratio(p.*pair.foreground, p.*pair.background);
            // Not fatal, so one run reports every failing pair of both themes.
            EXPECT_GE(ratio, pair.required)
                << name << ": " << pair.what << " is " << ratio << ":1, needs " << pair.required;
        }
    }
}

}  // namespace
}  // namespace quibex::design
