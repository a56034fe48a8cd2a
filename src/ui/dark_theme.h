#pragma once

#include <cstdint>
#include <string_view>

namespace quibex::dark_theme {

// The dark look shared by the update window and the classic sign-in windows. Colours are
// 0xRRGGBB; every toolkit converts them itself.
inline constexpr std::uint32_t WINDOW_BACKGROUND = 0x1e1f24;
inline constexpr std::uint32_t BOX_BACKGROUND = 0x262a30;
inline constexpr std::uint32_t WARNING_BOX_BACKGROUND = 0x3d2318;
inline constexpr std::uint32_t WARNING_TITLE_TEXT = 0xff6b47;
inline constexpr std::uint32_t TEXT = 0xffffff;
inline constexpr std::uint32_t NOTES_TEXT = 0xb0b3b8;
inline constexpr std::uint32_t ACCENT = 0x4a6cf7;  // the Download button, an active scroll bar
inline constexpr std::uint32_t INSTALL = 0x3ddc97;
inline constexpr std::uint32_t LATER = 0x33363f;
inline constexpr std::uint32_t DISABLED_FILL = 0x2a2d34;
inline constexpr std::uint32_t DISABLED_TEXT = 0x6c6f76;
inline constexpr std::uint32_t SCROLL_BAR = 0x262a30;
inline constexpr std::uint32_t SCROLL_TROUGH = 0x1e1f24;

inline constexpr int BOX_RADIUS = 12;
inline constexpr int BUTTON_RADIUS = 14;

// A font as the look asks for it: the face, the size in points and the weight.
struct FontStyle {
    std::string_view face;
    int points;
    bool bold;
};

inline constexpr std::string_view LABEL_FACE = "Helvetica Neue";
inline constexpr FontStyle TITLE_FONT{LABEL_FACE, 16, true};
inline constexpr FontStyle HEADING_FONT{LABEL_FACE, 12, true};
inline constexpr FontStyle VERSION_FONT{LABEL_FACE, 10, false};
inline constexpr FontStyle WARNING_TITLE_FONT{LABEL_FACE, 11, true};
inline constexpr FontStyle WARNING_TEXT_FONT{LABEL_FACE, 10, false};
inline constexpr FontStyle NOTES_FONT{LABEL_FACE, 10, false};
inline constexpr FontStyle STATUS_FONT{LABEL_FACE, 11, false};
inline constexpr FontStyle BUTTON_FONT{"Arial", 10, true};

}  // namespace quibex::dark_theme
