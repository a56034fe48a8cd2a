/*
 * Runs fit_to_work_area over a table of window sizes and work areas and compares the client size,
 * the outer rectangle and the two scroll flags. The values hang together: a height cut to the work
 * area turns on vertical scrolling, and the bar's thickness is then added to the width while there
 * is room for it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ui/window_fit.h"

namespace quibex {
namespace {

TEST(WindowFit, ShrinksToTheWorkAreaAndScrollsWhatDoesNotFit) {
    // A title bar of 30 and borders of 8, as a desktop at 100 % has them (device pixels).
    const FrameExtents frame{8, 30, 8, 8};
    struct FitCase {
        const char* what;
        int width, height;
        LayoutRect area;
        int client_width, client_height;
        LayoutRect outer;
        bool scroll_x, scroll_y;
    };
    // Outer is client plus frame: 440 + 8 + 8 = 456 and 580 + 30 + 8 = 618, centred at (1280 -
    // 456) / 2 = 412 and (760 - 618) / 2 = 71. In the second case the odd remainder 587 halves to
    // 293, so x rounds down.
    const std::vector<FitCase> cases{
        {"fits: centred, unchanged",
         440,
         580,
         {0, 0, 1280, 760},
         440,
         580,
         {412, 71, 456, 618},
         false,
         false},
        {"the web window at 150 % on 1280 x 800 less a 40 px panel",
         660,
         870,
         {0, 0, 1280, 760},
         660 + 17,
         760 - 38,
         {(1280 - 693) / 2, 0, 693, 760},
         false,
         true},
        {"work area offset by a left panel and a second monitor",
         540,
         620,
         {1920 + 64, 0, 1280 - 64, 600},
         540 + 17,
         600 - 38,
         {1920 + 64 + (1216 - 573) / 2, 0, 573, 600},
         false,
         true},
        {"too narrow as well: both ways",
         900,
         900,
         {0, 0, 640, 480},
         640 - 16,
         480 - 38,
         {0, 0, 640, 480},
         true,
         true},
        {"exactly the room: no scrolling",
         440,
         442,
         {0, 0, 456, 480},
         440,
         442,
         {0, 0, 456, 480},
         false,
         false},
        {"a work area smaller than the frame",
         440,
         580,
         {10, 10, 12, 20},
         1,
         1,
         {10, 10, 17, 39},
         true,
         true},
    };
    for (const FitCase& c : cases) {
        // The last argument is the scroll bar thickness. With an area of 12 x 20 the frame alone
        // needs 16 x 38, so the client stays at 1 x 1 and the outer 17 x 39 runs past the right
        // and bottom edges.
        const WindowFit fit = fit_to_work_area(c.width, c.height, frame, c.area, 17);
        EXPECT_EQ(fit.client_width, c.client_width) << c.what;
        EXPECT_EQ(fit.client_height, c.client_height) << c.what;
        EXPECT_EQ(fit.outer, c.outer) << c.what;
        EXPECT_EQ(fit.scrolls_horizontally, c.scroll_x) << c.what;
        EXPECT_EQ(fit.scrolls_vertically, c.scroll_y) << c.what;
        // Never above or left of the work area: the title bar can always be reached.
        EXPECT_GE(fit.outer.x, c.area.x) << c.what;
        EXPECT_GE(fit.outer.y, c.area.y) << c.what;
    }
}

}  // namespace
}  // namespace quibex
