#pragma once

#include <cstdint>

namespace quibex::design {

// The relative luminance of an sRGB colour 0xRRGGBB (0 black .. 1 white), as the contrast
// rules of the web accessibility guidelines define it.
double relative_luminance(std::uint32_t rgb);

// The contrast ratio of two colours, 1 (same) .. 21 (black on white); the order does not matter.
double contrast_ratio(std::uint32_t a, std::uint32_t b);

// Ratios the guidelines ask for at level AA.
inline constexpr double TEXT_CONTRAST = 4.5;
inline constexpr double LARGE_TEXT_CONTRAST = 3.0;
inline constexpr double BOUNDARY_CONTRAST = 3.0;  // field borders, focus indicators

}  // namespace quibex::design
