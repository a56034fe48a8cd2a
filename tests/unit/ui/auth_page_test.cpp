/*
 * Checks the parts behind the web sign-in page: the script calls sent to it, the preparation of
 * its HTML, and the decision whether it can be shown at all. Preparation marks the root element,
 * embeds the font as a data URL and injects the design values; it is tested on small made-up pages
 * and then on the packaged page. The availability tests replace the web view by two probe
 * functions, so no browser engine is needed.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "common/base64.h"
#include "log_capture.h"
#include "temp_dir.h"
#include "ui/auth/page_html.h"
#include "ui/auth/page_script.h"
#include "ui/auth/web_availability.h"
#include "ui/design/design_css.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;
using test::write_file;
using ojson = nlohmann::ordered_json;

TEST(PageScript, EncodesEachArgumentAsJsonSeparatedByCommaSpace) {
    // Each row pairs a function name and its arguments with the script expected for them. The
    // leading "window.QuibexUI &&" makes the call do nothing on a page where that object does not
    // exist.
    const std::vector<std::pair<std::pair<std::string, std::vector<ojson>>, std::string>> cases = {
        {{"linkResent", {}}, "window.QuibexUI && QuibexUI.linkResent()"},
        {{"startWaiting", {"a@b.nl", 120}},
         R"(window.QuibexUI && QuibexUI.startWaiting("a@b.nl", 120))"},
        {{"setBusy", {"email", false}}, R"(window.QuibexUI && QuibexUI.setBusy("email", false))"},
        {{"error", {"email", ojson{{"text", "Zu viele Versuche </script>"}}}},
         R"(window.QuibexUI && QuibexUI.error("email", {"text": "Zu viele Versuche </script>"}))"},
        // Non-ASCII and the two line separators that end a script line become escapes.
        {{"setEmail", {"jos\u00e9@x.nl\u2028"}},
         R"(window.QuibexUI && QuibexUI.setEmail("jos\u00e9@x.nl\u2028"))"},
    };
    for (const auto& [call, expected] : cases)
        EXPECT_EQ(page_script(call.first, call.second), expected);
}

TEST(Base64, MatchesTheStandardAlphabetWithPadding) {
    EXPECT_EQ(base64_encode(""), "");
    EXPECT_EQ(base64_encode("f"), "Zg==");
    EXPECT_EQ(base64_encode("fo"), "Zm8=");
    EXPECT_EQ(base64_encode("foo"), "Zm9v");
    // The length is given because the text holds a zero byte, at which the constructor would
    // otherwise stop after two bytes. The 24 bits split into 63, 63, 56 and 0, which are "/", "/",
    // "4" and "A".
    EXPECT_EQ(base64_encode(std::string("\xff\xfe\x00", 3)), "//4A");
}

class BuildHtmlTest : public ::testing::Test {
  protected:
    // Must stay the first member: the two paths below are initialised from it, in order of
    // declaration.
    test::TempDir tmp;
    fs::path page = tmp.path() / "ui" / "auth.html";
    fs::path font = tmp.path() / "ui" / "fonts" / "InstrumentSans-Variable.woff2";
};

TEST_F(BuildHtmlTest, InlinesEveryFontReferenceAndMarksOnlyTheFirstRootElement) {
    // The root tag appears a second time inside an HTML comment, and the font is referenced twice.
    // Only the first tag may gain the attribute, while both references must be replaced.
    write_file(page,
               "<!doctype html>\n<html lang=\"en\" data-theme=\"auto\">\n"
               "<style>@font-face{src:url(\"fonts/InstrumentSans-Variable.woff2\")}"
               "b{src:url(\"fonts/InstrumentSans-Variable.woff2\")}</style>\n"
               "<!-- <html lang=\"en\" data-theme=\"auto\" --></html>");
    // Any bytes will do as a font, since they are only encoded: "foo" becomes "Zm9v".
    write_file(font, "foo");
    EXPECT_EQ(build_html(page, font),
              "<!doctype html>\n<html lang=\"en\" data-theme=\"auto\" data-boot=\"app\">\n"
              "<style>@font-face{src:url(\"data:font/woff2;base64,Zm9v\")}"
              "b{src:url(\"data:font/woff2;base64,Zm9v\")}</style>\n"
              "<!-- <html lang=\"en\" data-theme=\"auto\" --></html>");
}

TEST_F(BuildHtmlTest, WithoutTheFontThePageKeepsItsReferenceAndAMissingPageIsAnError) {
    write_file(page,
               "<html lang=\"en\" data-theme=\"auto\"><i "
               "style='src:url(\"fonts/InstrumentSans-Variable.woff2\")'>");
    // The font file was never written. That is tolerated and the reference stays as it was,
    // whereas a page that cannot be read has to throw.
    EXPECT_EQ(build_html(page, font),
              "<html lang=\"en\" data-theme=\"auto\" data-boot=\"app\">"
              "<i style='src:url(\"fonts/InstrumentSans-Variable.woff2\")'>");
    EXPECT_THROW(build_html(tmp.path() / "missing.html", font), std::runtime_error);
}

TEST(PackagedPage, CarriesTheRootElementAndFontReferenceThatPreparationRelies) {
    const std::string html = build_html(
        fs::path(QUIBEX_SOURCE_DIR_FOR_TESTS) / "resources/ui/auth.html",
        fs::path(QUIBEX_SOURCE_DIR_FOR_TESTS) / "resources/ui/fonts/InstrumentSans-Variable.woff2");
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix without scanning the page.
    EXPECT_EQ(
        html.rfind("<!doctype html>\n<html lang=\"en\" data-theme=\"auto\" data-boot=\"app\"", 0),
        0u);
    EXPECT_NE(html.find("url(\"data:font/woff2;base64,d09GMg"), std::string::npos);
    EXPECT_EQ(html.find("url(\"fonts/"), std::string::npos);
}

// The page takes its colours and measures from the design values: every custom property it
// uses must be one that the injected values (or the page itself) define, in both themes.
TEST(PackagedPage, EveryCustomPropertyItUsesIsDefined) {
    // The font path does not exist on purpose: this test looks only at styles, and the page is
    // still built without a font.
    const std::string html = build_html(
        fs::path(QUIBEX_SOURCE_DIR_FOR_TESTS) / "resources/ui/auth.html", fs::path("no-font"));
    EXPECT_EQ(html.find("quibex:design-values"), std::string::npos) << "values not injected";
    const std::string css = design::design_css();
    const auto defined_in = [](const std::string& text, const std::string& name, std::size_t from) {
        return text.find("--" + name + ":", from) != std::string::npos;
    };
    const std::size_t dark_block = css.find("prefers-color-scheme: dark");
    ASSERT_NE(dark_block, std::string::npos);
    std::size_t checked = 0;
    // Walks through every use of a property. The name starts six characters after the match, the
    // length of "var(--", and ends at the comma before a fallback value or at the closing bracket.
    for (std::size_t at = html.find("var(--"); at != std::string::npos;
         at = html.find("var(--", at + 1)) {
        const std::size_t start = at + 6;
        const std::string name = html.substr(start, html.find_first_of(",)", start) - start);
        // A definition is recognised by the colon after the name; a use is followed by a comma or
        // bracket and so cannot pass for one.
        EXPECT_TRUE(defined_in(html, name, 0)) << "--" << name << " is used but never defined";
        ++checked;
    }
    // Without this the test would also pass if the search found no property at all.
    EXPECT_GT(checked, 0u);
    // Every colour of the light set is overridden in the dark one.
    for (const std::string colour : {"bg", "text", "faint", "field-line", "focus-halo", "danger"}) {
        EXPECT_TRUE(defined_in(css, colour, 0)) << colour;
        // Starting at the dark block skips the light definitions before it, so a colour set only
        // there fails here.
        EXPECT_TRUE(defined_in(css, colour, dark_block)) << colour;
    }
    // The halo is a plain colour: the page's engine ignores color-mix().
    EXPECT_EQ(html.find("color-mix("), std::string::npos);
}

class AvailabilityTest : public ::testing::Test {
  protected:
    void SetUp() override { write_file(page, "<html>"); }
    GetEnv env(std::optional<std::string> classic) {
        // The value is captured by copy because the returned function outlives the parameter.
        return [classic](const std::string& name) -> std::optional<std::string> {
            return name == "QUIBEX_CLASSIC_DIALOGS" ? classic : std::nullopt;
        };
    }
    WebBackend backend(std::optional<std::string> load_error = std::nullopt,
                       std::optional<std::string> refusal = std::nullopt) {
        // The first probe reports why the web view cannot be loaded, the second why it refuses to
        // run. No value from either means no objection, so the default backend counts as usable.
        return {[load_error] { return load_error; }, [refusal] { return refusal; }};
    }
    test::TempDir tmp;
    fs::path page = tmp.path() / "auth.html";
};

TEST_F(AvailabilityTest, TheClassicDialogSwitchTakesOnlyTrueValues) {
    // Letter case is ignored but spaces are not trimmed: "ON" switches the web page off, " on"
    // does not. The page and the backend are in order in every row, so the switch alone decides.
    const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
        {std::nullopt, true}, {"ON", false}, {"Yes", false}, {"1", false},  {"true", false},
        {"0", true},          {"no", true},  {"", true},     {" on", true},
    };
    for (const auto& [value, available] : cases) {
        test::LogCapture log;
        EXPECT_EQ(is_available(backend(), page, env(value)), available) << value.value_or("unset");
        EXPECT_EQ(log.contains("Web sign-in UI disabled by QUIBEX_CLASSIC_DIALOGS"), !available);
    }
}

TEST_F(AvailabilityTest, EachMissingPieceAnswersFalseWithItsReason) {
    struct Case {
        fs::path page;
        WebBackend backend;
        std::string logged;
    };
    // Each row breaks one piece and leaves the others working, so the logged reason shows which
    // check answered. A refusal is logged in its own words, and an exception from a probe must end
    // as a logged "no" instead of reaching the caller.
    const std::vector<Case> cases = {
        {tmp.path() / "none.html", backend(), "Web sign-in UI missing: "},
        {page, backend("libQt6WebEngineCore.so.6: cannot open shared object file"),
         "Web view facility unavailable, using classic dialog: libQt6WebEngineCore.so.6"},
        {page, backend(std::nullopt, "Edge WebView2 runtime not available, using classic dialog"),
         "Edge WebView2 runtime not available, using classic dialog"},
        {page,
         {[] { return std::optional<std::string>(); },
          []() -> std::optional<std::string> { throw std::runtime_error("probe broke"); }},
         "Web view backend unavailable, using classic dialog: probe broke"},
    };
    for (const auto& c : cases) {
        test::LogCapture log;
        EXPECT_FALSE(is_available(c.backend, c.page, env(std::nullopt)));
        EXPECT_TRUE(log.contains(c.logged)) << log.text();
    }
}

}  // namespace
}  // namespace quibex
