/*
 * Turns the sign-in page's file into one self-contained text. The page is read whole, then edited
 * by exact text matches: the font URL becomes a data URI, the marker comment becomes the design
 * CSS, and the root tag gains an attribute. A match that is not found is passed over in silence,
 * so the literals here must stay identical to the text in the page.
 */
#include "ui/auth/page_html.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "common/base64.h"
#include "common/path_text.h"
#include "platform/runtime_layout.h"
#include "ui/design/design_css.h"

namespace quibex {

namespace {

std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path_utf8(path));
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        throw std::runtime_error("cannot read " + path_utf8(path));
    return text.str();
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that contains `from` is not
    // replaced again. `from` must not be empty, since an empty text is found at every position.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

std::string build_html(const std::filesystem::path& page, const std::filesystem::path& font) {
    std::string html = read_bytes(page);
    std::error_code ec;
    // With the error code, a failed check counts as a missing font instead of throwing; a font
    // that exists but cannot be read still throws from read_bytes.
    if (std::filesystem::exists(font, ec)) {
        replace_all(html, R"(url("fonts/InstrumentSans-Variable.woff2"))",
                    R"(url("data:font/woff2;base64,)" + base64_encode(read_bytes(font)) + R"("))");
    }
    // The page keeps no colours or measures of its own: they come from the design values that
    // the desktop windows use too.
    static const std::string values_marker = "/* quibex:design-values */";
    if (const auto at = html.find(values_marker); at != std::string::npos)
        html.replace(at, values_marker.size(), design::design_css());
    static const std::string root = R"(<html lang="en" data-theme="auto")";
    // The root literal stops before the closing ">", so the insertion lands inside the tag.
    if (const auto at = html.find(root); at != std::string::npos)
        html.insert(at + root.size(), R"( data-boot="app")");
    return html;
}

std::string build_html() {
    return build_html(
        path_utf8(runtime_file({"resources", "ui", "auth.html"})),
        path_utf8(runtime_file({"resources", "ui", "fonts", "InstrumentSans-Variable.woff2"})));
}

}  // namespace quibex
