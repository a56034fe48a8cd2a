#pragma once

#include <cstdint>
#include <string>

namespace quibex::design {

// "#rrggbb" of a colour 0xRRGGBB.
std::string css_hex(std::uint32_t rgb);

// The design values as CSS custom properties: the light ones on :root, the dark ones inside a
// prefers-color-scheme media query, and both again for an explicit data-theme on <html>.
// Names: --bg, --surface, --text, ..., --radius-control, --space-m, --text-title-size, ...
std::string design_css();

}  // namespace quibex::design
