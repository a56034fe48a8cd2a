/*
 * Writes the design values out as a style sheet text. Each palette becomes a block of custom
 * properties, the measures become another, and design_css wraps them in selectors that pick the
 * theme. The measures do not depend on the theme and so appear once, under the plain :root.
 * Property names are built here from literals, so a renamed one must be renamed in the page's
 * var() references too.
 */
#include "ui/design/design_css.h"

#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/design/design_values.h"

namespace quibex::design {

namespace {

std::string rgba(std::uint32_t rgb, double alpha) {
    char out[48];
    // The shifts take the bytes apart: 0x2f5bea with alpha 0.28 gives "rgba(47, 91, 234, 0.28)".
    // Alpha keeps two decimals, so finer steps in a palette are lost.
    std::snprintf(out, sizeof out, "rgba(%u, %u, %u, %.2f)", (rgb >> 16) & 0xffu,
                  (rgb >> 8) & 0xffu, rgb & 0xffu, alpha);
    return out;
}

std::string colours(const Palette& p, std::string_view scheme) {
    // Some names differ from their fields: on_accent is written as --accent-text and on_ok as
    // --ok-text.
    const std::vector<std::pair<const char*, std::uint32_t>> named{
        {"bg", p.background},
        {"surface", p.surface},
        {"surface-line", p.surface_line},
        {"text", p.text},
        {"muted", p.muted},
        {"faint", p.faint},
        {"accent", p.accent},
        {"accent-hover", p.accent_hover},
        {"accent-text", p.on_accent},
        {"accent-soft", p.accent_soft},
        {"field", p.field},
        {"field-line", p.field_line},
        {"focus", p.focus},
        {"ok", p.ok},
        {"ok-text", p.on_ok},
        {"ok-soft", p.ok_soft},
        {"warn", p.warn},
        {"warn-soft", p.warn_soft},
        {"danger", p.danger},
        {"danger-soft", p.danger_soft},
        {"disabled-fill", p.disabled_fill},
        {"disabled-text", p.disabled_text},
    };
    std::string css;
    for (const auto& [name, rgb] : named)
        css += "  --" + std::string(name) + ": " + css_hex(rgb) + ";\n";
    // The halo is a ready colour: the page's engine may be too old for color-mix().
    css += "  --focus-halo: " + rgba(p.focus, p.halo_alpha) + ";\n";
    css += "  --danger-halo: " + rgba(p.danger, p.halo_alpha) + ";\n";
    // The shadow is already CSS text and is copied unchanged, so its colours do not pass through
    // css_hex or rgba.
    css += "  --shadow: " + std::string(p.card_shadow) + ";\n";
    // A standard property, not a custom one, hence no leading dashes: it tells the engine to draw
    // its own parts, such as scroll bars and form controls, in the same theme.
    css += "  color-scheme: " + std::string(scheme) + ";\n";
    return css;
}

std::string px(int value) {
    return std::to_string(value) + "px";
}

std::string text_style(const char* name, TextStyle style) {
    // Each style gives two properties: BODY becomes --text-body-size: 15px and --text-body-weight:
    // 400, the weight without a unit.
    return "  --text-" + std::string(name) + "-size: " + px(style.px) + ";\n  --text-" + name +
           "-weight: " + std::to_string(style.weight) + ";\n";
}

std::string measures() {
    std::string css;
    const std::vector<std::pair<const char*, int>> named{
        {"radius-control", RADIUS_CONTROL},
        {"radius-card", RADIUS_CARD},
        {"radius-badge", RADIUS_BADGE},
        {"radius-mark", RADIUS_MARK},
        {"space-xs", SPACE_XS},
        {"space-s", SPACE_S},
        {"space-m", SPACE_M},
        {"space-l", SPACE_L},
        {"space-xl", SPACE_XL},
        {"space-xxl", SPACE_XXL},
        {"focus-width", FOCUS_WIDTH},
        {"focus-offset", FOCUS_OFFSET},
        {"control-height", CONTROL_HEIGHT},
    };
    for (const auto& [name, value] : named)
        css += "  --" + std::string(name) + ": " + px(value) + ";\n";
    css += text_style("title", PAGE_TITLE);
    css += text_style("body", BODY);
    css += text_style("button", BUTTON);
    css += text_style("label", LABEL);
    css += text_style("small", SMALL);
    css += text_style("footnote", FOOTNOTE);
    return css;
}

}  // namespace

std::string css_hex(std::uint32_t rgb) {
    char out[8];
    // The zero padding keeps six digits, so 0x0d1226 gives "#0d1226" and not a five-digit text
    // that CSS rejects. The mask drops the top byte, so the result with its end mark exactly fills
    // the eight bytes.
    std::snprintf(out, sizeof out, "#%06x", rgb & 0xffffffu);
    return out;
}

std::string design_css() {
    // Each palette's block is built once and used twice, so the automatic and the explicit form of
    // a theme cannot drift apart. The page's data-theme="auto" matches neither explicit selector
    // and follows the media query, while "light" is kept out of that query by the :not().
    const std::string light = colours(palette(Theme::light), "light");
    const std::string dark = colours(palette(Theme::dark), "dark");
    // An explicit data-theme wins over the media query: the program may know the desktop's
    // preference better than the engine does.
    return ":root {\n" + measures() + light + "}\n" +
           "@media (prefers-color-scheme: dark) {\n:root:not([data-theme=\"light\"]) {\n" + dark +
           "}\n}\n" + ":root[data-theme=\"dark\"] {\n" + dark + "}\n" +
           ":root[data-theme=\"light\"] {\n" + light + "}\n";
}

}  // namespace quibex::design
