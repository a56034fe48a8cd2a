/*
 * Holds the light and the dark palette as constants and derives the desktop buttons' colours from
 * whichever one the caller passes. The same palettes feed the page's style sheet, so a changed
 * colour shows in both places.
 */
#include "ui/design/design_values.h"

namespace quibex::design {

namespace {

// Designated initializers must follow the order in which Palette declares its fields, so a new
// field goes to the same place in both palettes.
constexpr Palette LIGHT{
    .background = 0xf6f7fa,
    .surface = 0xffffff,
    .surface_line = 0xe3e6ee,
    .text = 0x1b1d26,
    .muted = 0x5c6273,
    .faint = 0x6b7182,
    .accent = 0x2f5bea,
    .accent_hover = 0x2449c8,
    .on_accent = 0xffffff,
    .accent_soft = 0xe6ecfd,
    .field = 0xffffff,
    .field_line = 0x7c8293,
    .focus = 0x2f5bea,
    .ok = 0x17754c,
    .on_ok = 0xffffff,
    .ok_soft = 0xdff3e9,
    .warn = 0x9a5b00,
    .warn_soft = 0xfdf0d8,
    .danger = 0xc2312f,
    .danger_soft = 0xfbe5e4,
    .disabled_fill = 0xe3e6ee,
    .disabled_text = 0x6b7182,
    .card_shadow = "0 1px 2px rgba(20, 24, 40, .06), 0 8px 24px rgba(20, 24, 40, .06)",
    .halo_alpha = 0.28,
};

// The accent and ok fills are light here, so their labels are the dark 0x0d1226 where the light
// palette uses white.
constexpr Palette DARK{
    .background = 0x1e1f24,
    .surface = 0x26282f,
    .surface_line = 0x34373f,
    .text = 0xeceef3,
    .muted = 0xa5abb8,
    .faint = 0x8c92a0,
    .accent = 0x6f8ff7,
    .accent_hover = 0x86a1fa,
    .on_accent = 0x0d1226,
    .accent_soft = 0x2a3352,
    .field = 0x1a1b20,
    .field_line = 0x737988,
    .focus = 0x8fa8ff,
    .ok = 0x5cc994,
    .on_ok = 0x0d1226,
    .ok_soft = 0x1f3b2f,
    .warn = 0xf0b45a,
    .warn_soft = 0x3d3020,
    .danger = 0xff8a84,
    .danger_soft = 0x452524,
    .disabled_fill = 0x2c2e36,
    .disabled_text = 0x8c92a0,
    .card_shadow = "0 1px 2px rgba(0, 0, 0, .3), 0 8px 24px rgba(0, 0, 0, .25)",
    .halo_alpha = 0.35,
};

}  // namespace

// The reference points to a constant with static storage, so callers may keep it.
const Palette& palette(Theme theme) {
    return theme == Theme::dark ? DARK : LIGHT;
}

ButtonColours button_colours(const Palette& p, ButtonRole role, bool enabled) {
    // Tested before the role, so every disabled button looks the same: in the light palette fill
    // 0xe3e6ee with label 0x6b7182, whatever its role.
    if (!enabled)
        return {p.disabled_fill, p.disabled_text, false, p.disabled_fill};
    switch (role) {
        case ButtonRole::primary:
            return {p.accent, p.on_accent, false, p.accent};
        case ButtonRole::install:
            return {p.ok, p.on_ok, false, p.ok};
        // Leaves the switch for the outlined look below, which also serves as the result for a
        // value outside the enumeration.
        case ButtonRole::secondary:
            break;
    }
    return {p.surface, p.text, true, p.field_line};
}

}  // namespace quibex::design
