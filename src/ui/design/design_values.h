#pragma once

#include <cstdint>
#include <string_view>

namespace quibex::design {

// The one set of design values of every window: the web sign-in page takes them as CSS custom
// properties (design_css), the Qt and Win32 windows read them here. Colours are 0xRRGGBB; each
// toolkit converts them itself. Every text colour meets 4.5:1 against the surfaces it sits on,
// every field border and focus ring 3:1, in both themes: contrast_test checks each pair, so a
// colour changed here without that margin fails the build's tests.

enum class Theme { light, dark };

struct Palette {
    std::uint32_t background;    // the window
    std::uint32_t surface;       // cards and boxes on the background
    std::uint32_t surface_line;  // a card's edge (decoration; the card's content carries it)
    std::uint32_t text;
    std::uint32_t muted;  // secondary text
    std::uint32_t faint;  // placeholder and footer text: still readable text
    std::uint32_t accent;
    std::uint32_t accent_hover;
    std::uint32_t on_accent;  // label on an accent fill
    std::uint32_t accent_soft;
    std::uint32_t field;       // inside an input field
    std::uint32_t field_line;  // an input field's and a secondary button's edge
    std::uint32_t focus;       // the focus ring
    std::uint32_t ok;          // success text and the Install button's fill
    std::uint32_t on_ok;       // label on an `ok` fill
    std::uint32_t ok_soft;
    std::uint32_t warn;
    std::uint32_t warn_soft;
    std::uint32_t danger;  // error text, an invalid field's edge, an expired link
    std::uint32_t danger_soft;
    std::uint32_t disabled_fill;
    std::uint32_t disabled_text;
    // The shadow under a card, as CSS writes it; the desktop windows draw none.
    std::string_view card_shadow;
    // How much of the focus colour the web field's halo carries (0..1).
    double halo_alpha;
};

const Palette& palette(Theme theme);

// The buttons the desktop windows draw: the one main action (accent), the others (an outlined
// card-coloured button), and Install (the success colour).
enum class ButtonRole { primary, secondary, install };

struct ButtonColours {
    std::uint32_t fill;
    std::uint32_t label;
    bool edged;  // a 1 px edge in `edge`: a fill alone would not stand out from the window
    std::uint32_t edge;
};

ButtonColours button_colours(const Palette& palette, ButtonRole role, bool enabled);

// Corner radii, logical pixels.
inline constexpr int RADIUS_CONTROL = 10;  // buttons and fields
inline constexpr int RADIUS_CARD = 14;     // cards and boxes
inline constexpr int RADIUS_BADGE = 16;
inline constexpr int RADIUS_MARK = 8;  // the small brand mark

// Spacing steps, logical pixels.
inline constexpr int SPACE_XS = 4;
inline constexpr int SPACE_S = 8;
inline constexpr int SPACE_M = 12;
inline constexpr int SPACE_L = 16;
inline constexpr int SPACE_XL = 24;
inline constexpr int SPACE_XXL = 32;

// Focus ring: its width, and its gap to the control it marks.
inline constexpr int FOCUS_WIDTH = 2;
inline constexpr int FOCUS_OFFSET = 2;

// Heights of the controls, logical pixels.
inline constexpr int CONTROL_HEIGHT = 46;          // the web page's buttons and field
inline constexpr int COMPACT_CONTROL_HEIGHT = 36;  // the desktop windows' field

// A text style: size in logical pixels (96 to the inch) and weight (400 normal, 600 semi-bold,
// 700 bold). The face is the system's: the desktop's default font on Linux, Segoe UI on
// Windows; the web page puts its own font first and falls back to the system's.
struct TextStyle {
    int px;
    int weight;
};

inline constexpr TextStyle PAGE_TITLE{26, 650};  // the web page's heading
inline constexpr TextStyle TITLE{21, 700};       // a desktop window's heading
inline constexpr TextStyle HEADING{16, 700};     // a section heading
inline constexpr TextStyle BODY{15, 400};
inline constexpr TextStyle BODY_STRONG{15, 600};
inline constexpr TextStyle BUTTON{14, 600};
inline constexpr TextStyle LABEL{13, 600};
inline constexpr TextStyle SMALL{13, 400};
inline constexpr TextStyle FOOTNOTE{12, 400};

// The face the Windows windows ask for.
inline constexpr std::string_view WINDOWS_FACE = "Segoe UI";

// Text smaller than this many pixels (or bold text smaller than BOLD_LARGE_TEXT_PX) is "normal
// text" in the contrast rules and needs 4.5:1; larger text needs 3:1. The desktop windows draw
// every label below it, so every label is held to 4.5:1.
inline constexpr int LARGE_TEXT_PX = 24;
inline constexpr int BOLD_LARGE_TEXT_PX = 19;

}  // namespace quibex::design
