#pragma once

#include <cstdint>

namespace quibex::design {

// How much of one pixel a shape covers (0 .. 1), and how much of that is its edge.
struct Coverage {
    double shape = 0;  // the whole shape, edge included
    double edge = 0;   // the edge alone
};

// A rectangle with rounded corners, `width` x `height` pixels, whose edge of `edge_width` pixels
// runs inside it; 0 means no edge. Pixels along a curve are covered in part, so that the corners
// are smooth wherever it is drawn: we compute the coverage ourselves because a drawing library
// that quietly draws without anti-aliasing (Wine's) would bring the staircases back.
class RoundedShape {
  public:
    RoundedShape(int width, int height, double radius, double edge_width = 0);

    // The pixel at column `x`, row `y` counted from the shape's top left corner.
    Coverage at(int x, int y) const;

  private:
    double width_;
    double height_;
    double radius_;
    double edge_width_;
};

// The colour 0xRRGGBB of a pixel where the shape lies over `under`: the fill, the edge and what
// is behind each in the share they cover. A stroke without a fill passes `under` as `fill`.
std::uint32_t blend_pixel(std::uint32_t under, std::uint32_t fill, std::uint32_t edge,
                          Coverage coverage);

}  // namespace quibex::design
