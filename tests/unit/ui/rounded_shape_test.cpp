/*
 * Tests the drawing of rounded rectangles by coverage. RoundedShape::at says what share of a pixel
 * the shape takes and what share its edge takes, and blend_pixel mixes three colours by such
 * shares. The shape is probed at single pixels, along its corner curves and for symmetry, while
 * the blending gets coverages written by hand.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ui/design/rounded_shape.h"

namespace quibex::design {
namespace {

TEST(RoundedShape, CoversPixelsAsTheShapeLies) {
    struct Case {
        const char* what;
        int width, height;
        double radius, edge;
        int x, y;
        double shape, edge_share;
    };
    // For the corner pixel with radius 6, the centre (0.5, 0.5) lies 5.5 * 1.414 = 7.8 from the
    // arc's centre (6, 6), so it is outside. A radius of 50 on a height of 20 acts as 10.
    const std::vector<Case> cases{
        {"the middle", 40, 20, 6, 0, 20, 10, 1, 0},
        {"the corner pixel, outside the curve", 40, 20, 6, 0, 0, 0, 0, 0},
        {"a straight side on a pixel boundary", 40, 20, 6, 0, 0, 10, 1, 0},
        {"the bottom side", 40, 20, 6, 0, 20, 19, 1, 0},
        {"no radius: the corner is whole", 40, 20, 0, 0, 0, 0, 1, 0},
        {"the edge on a side", 40, 20, 6, 1, 0, 10, 1, 1},
        {"just inside a 1 px edge", 40, 20, 6, 1, 1, 10, 1, 0},
        {"a 2 px edge's second pixel", 40, 20, 6, 2, 20, 1, 1, 1},
        {"the middle of an edged shape", 40, 20, 6, 2, 20, 10, 1, 0},
        {"a radius beyond half the height makes a pill", 40, 20, 50, 0, 0, 0, 0, 0},
        {"a pill's left end", 40, 20, 50, 0, 0, 10, 1, 0},
        {"an empty shape", 0, 0, 6, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const Coverage got = RoundedShape(c.width, c.height, c.radius, c.edge).at(c.x, c.y);
        // The tolerance leaves room for a curve that shaves a little off a pixel, as at the pill's
        // left end.
        EXPECT_NEAR(got.shape, c.shape, 0.02) << c.what;
        EXPECT_NEAR(got.edge, c.edge_share, 0.02) << c.what;
    }
}

// Staircased corners were the fault: along every curve some pixels are covered in part.
TEST(RoundedShape, BlendsTheCurves) {
    for (const double edge : {0.0, 1.0, 2.0}) {
        const RoundedShape shape(60, 24, 8, edge);
        int partial = 0;
        // With radius 8 the first 8 by 8 pixels hold the whole top left curve.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const Coverage c = shape.at(x, y);
                // With an edge the curve is judged by the edge's share, otherwise by that of the
                // shape.
                const double part = edge > 0 ? c.edge : c.shape;
                if (part > 0.05 && part < 0.95)
                    ++partial;
            }
        EXPECT_GE(partial, 4) << "edge " << edge;
    }
}

// All four corners alike (a drawing that rounded x.5 one way left one corner notched).
TEST(RoundedShape, IsSymmetric) {
    struct Size {
        int width, height;
        double radius, edge;
    };
    // Even sides, odd sides with a fractional radius, and a circle, whose radius is half its side.
    for (const Size s : {Size{60, 24, 8, 0}, Size{61, 25, 7.5, 1}, Size{30, 30, 15, 2}}) {
        const RoundedShape shape(s.width, s.height, s.radius, s.edge);
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                const Coverage c = shape.at(x, y);
                // Pixel x mirrors to width - 1 - x, so in a width of 60 column 0 pairs with 59.
                // The tolerance allows for floating-point error only.
                for (const Coverage mirror :
                     {shape.at(s.width - 1 - x, y), shape.at(x, s.height - 1 - y)}) {
                    EXPECT_NEAR(c.shape, mirror.shape, 1e-9) << s.width << " " << x << "," << y;
                    EXPECT_NEAR(c.edge, mirror.edge, 1e-9) << s.width << " " << x << "," << y;
                }
            }
    }
}

TEST(BlendPixel, MixesInTheCoveredShares) {
    struct Case {
        const char* what;
        Coverage coverage;
        std::uint32_t expected;
    };
    const std::uint32_t under = 0x000000, fill = 0xffffff, edge = 0x0000ff;
    // Both shares are of the whole pixel: the background keeps 1 - shape, the fill gets shape -
    // edge and the edge colour gets edge. With {0.5, 0.5} no fill is left, and blue is 127.5,
    // rounded up to 0x80.
    const std::vector<Case> cases{
        {"outside", {0, 0}, under},
        {"inside", {1, 0}, fill},
        {"on the edge", {1, 1}, edge},
        {"half over what is behind", {0.5, 0}, 0x808080},
        {"half edge, half fill", {1, 0.5}, 0x8080ff},
        {"half edge over what is behind", {0.5, 0.5}, 0x000080},
    };
    for (const Case& c : cases)
        EXPECT_EQ(blend_pixel(under, fill, edge, c.coverage), c.expected) << c.what;
}

}  // namespace
}  // namespace quibex::design
