#pragma once

namespace quibex {

// Window sizes are given in logical pixels, 96 to the inch; a display at 144 dpi (150 %) shows
// them 1.5 times as large.
inline constexpr int BASE_DPI = 96;

// `logical` pixels at `dpi`, rounded half away from zero, as MulDiv rounds.
inline int scale_to_dpi(double logical, int dpi) {
    const double scaled = logical * dpi / BASE_DPI;
    return static_cast<int>(scaled + (scaled >= 0 ? 0.5 : -0.5));
}

}  // namespace quibex
