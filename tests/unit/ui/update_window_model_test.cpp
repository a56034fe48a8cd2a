// The update window's numbers and texts, without a toolkit.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "ui/design/design_values.h"
#include "ui/dpi_scale.h"
#include "ui/rounded_button_size.h"
#include "ui/update/update_info.h"
#include "ui/update/update_window_layout.h"
#include "ui/update/update_window_texts.h"

namespace quibex {
namespace {

using nlohmann::json;

// A localizer with the given texts; every other key answers its fallback.
Translate texts(std::map<std::string, std::string> table = {}) {
    // The table is captured by value, so the returned function stays usable after the argument has
    // gone.
    return [table](const std::string& key, const std::string& fallback) {
        const auto it = table.find(key);
        return it != table.end() ? it->second : fallback;
    };
}

const UpdateButtonLabels kEnglish{"Download Update", "Install & Restart", "Later"};

// Checks the height function and the full layout against the same table, so the two cannot drift
// apart. The flags do not simply add up: critical alone adds 20 to 450 and notes alone 90, but
// both together add 170.
TEST(UpdateWindowHeight, FourLayouts) {
    struct Case {
        bool critical, notes;
        int height;
    } cases[] = {{false, false, 450}, {true, false, 470}, {false, true, 540}, {true, true, 620}};
    for (const auto& c : cases) {
        EXPECT_EQ(update_window_height(c.critical, c.notes), c.height)
            << c.critical << " " << c.notes;
        const auto layout = layout_update_window(c.critical, c.notes, kEnglish);
        EXPECT_EQ(layout.width, 540);
        EXPECT_EQ(layout.height, c.height);
    }
}

// The width is 28 plus 7.5 per character plus padding, with a lower limit. Up to 12 characters the
// padding is 20 and the limit 100; above that they are 25 and 130. "Later" comes to 85.5 and an
// empty label to 48, so both get 100. Characters are counted, not bytes. The last literal is split
// because the hex escape would otherwise swallow the letters b and e that follow it.
TEST(RoundedButtonWidth, SevenAndAHalfPixelsPerCharacter) {
    struct Case {
        const char* label;
        double width;
    } cases[] = {
        {"Later", 100},                // max(100, 28 + 37.5 + 20)
        {"Install & Restart", 180.5},  // 17 characters: max(130, 28 + 127.5 + 25)
        {"Download Update", 165.5},    // 15 characters
        {"Installeren", 130.5},        // 11: 28 + 82.5 + 20
        {"Twelve chars", 138},         // 12 is not "longer than 12"
        {"Thirteen char", 150.5},      // 13: 28 + 97.5 + 25
        {"", 100},
        {"\xC3\x9C"
         "berspringen",
         138},  // "Überspringen": 12 characters (13 bytes would give 150.5)
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(rounded_button_width(c.label), c.width) << c.label;
}

TEST(UpdateWindowLayout, ButtonRowIsCentredWithTenPixelGaps) {
    const auto plain = layout_update_window(false, false, kEnglish);
    ASSERT_EQ(plain.buttons.size(), 3u);
    EXPECT_EQ(plain.buttons[0].role, UpdateButton::download);
    EXPECT_EQ(plain.buttons[2].role, UpdateButton::later);
    EXPECT_EQ(plain.buttons[1].rect.x, plain.buttons[0].rect.right() + 10);
    EXPECT_EQ(plain.buttons[2].rect.x, plain.buttons[1].rect.right() + 10);
    const int left = plain.buttons.front().rect.x;
    const int right = 540 - plain.buttons.back().rect.right();
    // An odd remainder cannot be halved in whole pixels: a row 467 wide in a 540 window leaves 73,
    // which is 36 on one side and 37 on the other.
    EXPECT_LE(std::abs(left - right), 1);
    for (const auto& button : plain.buttons)
        EXPECT_EQ(button.rect.height, 32);

    // A critical update, too, can be left: its third button closes the window.
    const auto critical = layout_update_window(true, false, kEnglish);
    ASSERT_EQ(critical.buttons.size(), 3u);
    EXPECT_EQ(critical.buttons[1].role, UpdateButton::install);
    EXPECT_EQ(critical.buttons[2].role, UpdateButton::later);
}

// The layout is held from both ends: boxes stack downwards from the title and the button row sits
// 25 above the bottom. For the plain 450 window the row starts at 450 - 25 - 32 = 393, so the
// status box has to end at 373 or higher. With notes the gap is exact, because the notes box takes
// up what is left over.
TEST(UpdateWindowLayout, SectionsFitWithMarginsAndNotesTakeTheSpareHeight) {
    for (const bool critical : {false, true})
        for (const bool notes : {false, true}) {
            SCOPED_TRACE(std::to_string(critical) + std::to_string(notes));
            const auto l = layout_update_window(critical, notes, kEnglish);
            EXPECT_EQ(l.title.y, 25);
            EXPECT_EQ(l.version_box.x, 25);
            EXPECT_EQ(l.version_box.right(), 515);
            EXPECT_EQ(l.version_box.height, 60);
            EXPECT_EQ(l.status_box.height, 90);
            // The optional boxes exist exactly when their flag is set; the checks further down
            // read them under the same flags.
            EXPECT_EQ(l.warning_box.has_value(), critical);
            EXPECT_EQ(l.notes_box.has_value(), notes);
            EXPECT_GE(l.buttons.front().rect.y, l.status_box.bottom() + 5 + 15);
            EXPECT_EQ(l.buttons.front().rect.bottom() + 25, l.height);
            if (notes) {
                // The notes box grows until the button row ends 25 px above the bottom.
                EXPECT_GE(l.notes_box->height, 120);
                EXPECT_EQ(l.buttons.front().rect.y, l.status_box.bottom() + 5 + 15);
                EXPECT_EQ(l.notes_text.x, l.notes_box->x + 15);
                EXPECT_EQ(l.notes_text.y, l.notes_box->y + 12);
                EXPECT_EQ(l.notes_text.bottom(), l.notes_box->bottom() - 12);
            }
            if (critical) {
                // With a warning, its box comes directly below the version box, and its text has
                // to end within 50 pixels of the top of that box.
                EXPECT_EQ(l.warning_box->y, l.version_box.bottom() + 5 + 10);
                EXPECT_EQ(l.warning_title.y, l.warning_box->y + 10);
                EXPECT_LE(l.warning_text.bottom(), l.warning_box->y + 10 + 40);
            }
        }
}

// Sizes are the 96 dpi values times dpi / 96, rounded to the nearest pixel with halves going up.
// At 120 dpi the height 450 becomes 562.5 and so 563, while the margin 25 becomes 31.25 and so 31.
// At 144 dpi the margin is 37.5 and becomes 38.
TEST(UpdateWindowLayout, ScalesWithTheDisplayResolution) {
    struct Case {
        int dpi;
        bool critical, notes;
        int width, height, margin, button_height;
    } cases[] = {
        {96, false, true, 540, 540, 25, 32},   {120, false, false, 675, 563, 31, 40},
        {144, false, true, 810, 810, 38, 48},  {144, true, true, 810, 930, 38, 48},
        {192, true, false, 1080, 940, 50, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + " " + std::to_string(c.critical) +
                     std::to_string(c.notes));
        // Fonts grow with the resolution; the toolkit measures them at it.
        UpdateLineHeights lines;
        // The layout takes line heights as already measured at the target resolution, so the
        // defaults are scaled here before they are passed in.
        lines.title = lines.title * c.dpi / 96;
        lines.heading = lines.heading * c.dpi / 96;
        lines.status = lines.status * c.dpi / 96;
        const auto l = layout_update_window(c.critical, c.notes, kEnglish, lines, c.dpi);
        EXPECT_EQ(l.width, c.width);
        EXPECT_EQ(l.height, c.height);
        EXPECT_EQ(l.title.y, c.margin);
        EXPECT_EQ(l.version_box.right(), c.width - c.margin);
        // Each button must keep the scaled height, end one margin above the bottom and stay
        // between the side margins, also where rounding has moved an edge.
        for (const auto& button : l.buttons) {
            EXPECT_EQ(button.rect.height, c.button_height);
            EXPECT_EQ(button.rect.bottom() + c.margin, c.height);
            EXPECT_GE(button.rect.x, c.margin);
            EXPECT_LE(button.rect.right(), c.width - c.margin);
        }
        // Nothing overlaps on the way down, whatever the rounding did.
        EXPECT_GE(l.status_box.y, (l.notes_box ? l.notes_box->bottom() : l.version_box.bottom()));
        EXPECT_GE(l.buttons.front().rect.y, l.status_box.bottom());
        EXPECT_EQ(l.box_radius, scale_to_dpi(design::RADIUS_CARD, c.dpi));
    }
}

// The offset is half the spare space, rounded down: (1024 - 540) / 2 = 242 and (769 - 620) / 2 =
// 74. For a screen of 539 the spare space is -1, and the expected result is -1, where plain
// integer division in C++ would give 0.
TEST(UpdateWindowLayout, CentredOnTheScreen) {
    EXPECT_EQ(centred_on_screen(1024, 768, 540, 450).x, 242);
    EXPECT_EQ(centred_on_screen(1024, 768, 540, 450).y, 159);
    EXPECT_EQ(centred_on_screen(1025, 769, 540, 620).y, 74);
    // A screen smaller than the window: floor division, as with any negative offset.
    EXPECT_EQ(centred_on_screen(539, 400, 540, 450).x, -1);
}

// The text is looked up first and filled with the version second, and the two kinds of update part
// ways when filling fails. An ordinary update shows the raw text; a critical one moves on to
// critical_security_update, translated if the table has it. Both {} and {0} take the version, and
// doubled braces come out as single ones.
TEST(UpdateWindowTitle, ChoosesAndFillsTheText) {
    UpdateInfo plain;
    plain.version = "1.2.0";
    UpdateInfo critical = plain;
    critical.is_critical = true;
    // Has no version, so the title must say "Unknown" instead of leaving a gap.
    const UpdateInfo unknown;
    struct Case {
        std::map<std::string, std::string> table;
        UpdateInfo info;
        std::string title;
    } cases[] = {
        {{}, plain, "Update available: Version 1.2.0"},
        {{}, critical, "Version 1.2.0 (Critical) is available."},
        {{}, unknown, "Update available: Version Unknown"},
        {{{"update_available", "Nieuwe versie {0}"}}, plain, "Nieuwe versie 1.2.0"},
        // No placeholder: shown as it is.
        {{{"update_available", "Er is een update"}}, plain, "Er is een update"},
        // An unusable placeholder: the text unformatted.
        {{{"update_available", "Versie {1} staat klaar"}}, plain, "Versie {1} staat klaar"},
        {{{"update_available", "Versie {naam}"}}, plain, "Versie {naam}"},
        {{{"update_available", "Versie {"}}, plain, "Versie {"},
        {{{"update_available", "{{Versie}} {}"}}, plain, "{Versie} 1.2.0"},
        {{{"update_available", ""}}, plain, "Software Update Available"},
        // Critical: a text that cannot be filled gives the plain critical title.
        {{{"update_available_critical", "Versie {1}"}}, critical, "Critical Security Update"},
        {{{"update_available_critical", "Versie {1}"}, {"critical_security_update", "Kritiek"}},
         critical,
         "Kritiek"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(update_window_title(texts(c.table), c.info), c.title) << c.title;
}

// The title bar names the product in every language; a translation that would drop the name
// or cannot be filled gives way to the English one.
TEST(UpdateWindowCaption, NamesTheProduct) {
    // Stricter than the title inside the window: there a text without a placeholder is shown as it
    // is, here it is refused because the product name would be missing.
    const std::vector<std::pair<std::map<std::string, std::string>, std::string>> cases{
        {{}, "Vorsel Quibex Update"},
        {{{"update_window_title", "{}-update"}}, "Vorsel Quibex-update"},
        {{{"update_window_title", "Update"}}, "Vorsel Quibex Update"},
        {{{"update_window_title", "{1} Update"}}, "Vorsel Quibex Update"},
    };
    for (const auto& [table, caption] : cases)
        EXPECT_EQ(update_window_caption(texts(table)), caption);
}

TEST(UpdateWindowTexts, VersionLinesAndFallbacks) {
    // One key is translated and the rest are left to their fallbacks, so a line can mix both: the
    // label "Huidig" comes from the table and the version after it from the last argument. The
    // empty record supplies no version, hence "Unknown".
    const auto t =
        update_window_texts(texts({{"current_version", "Huidig"}}), UpdateInfo{}, "1.1.1");
    EXPECT_EQ(t.window_title, "Vorsel Quibex Update");
    EXPECT_EQ(t.try_again_label, "Try Again");
    EXPECT_EQ(t.current_line, "Huidig: 1.1.1");
    EXPECT_EQ(t.available_line, "Available: Unknown");
    EXPECT_EQ(t.ready_status, "Ready to download");
    EXPECT_EQ(t.install_label, "Install & Restart");
}

TEST(UpdateInfoRecord, FieldsWithTheirFallbacksAndWrongTypes) {
    // An empty string counts as missing, so the search goes on to the next field: downloadUrl
    // gives way to installer and checksum to hashSha256. The filename is present too but loses to
    // installer.
    const auto info = read_update_info(json::parse(R"({
        "version": "1.2.0", "downloadUrl": "", "installer": "https://h/software/a.exe",
        "filename": "b.exe", "checksum": "", "hashSha256": "ab", "isCritical": true,
        "releaseNotes": "Fixes"})"));
    EXPECT_EQ(info.shown_version(), "1.2.0");
    EXPECT_EQ(info.source, "https://h/software/a.exe");
    EXPECT_EQ(info.checksum, "ab");
    EXPECT_TRUE(info.is_critical);
    EXPECT_EQ(info.release_notes, "Fixes");

    // With no address fields the filename serves as the source, and a record without a checksum
    // leaves that field empty instead of holding an empty string.
    const auto only_filename = read_update_info(
        json{{"version", "1.2.0"}, {"filename", "Vorsel-Quibex-Setup-v1.2.0.exe"}});
    EXPECT_EQ(only_filename.source, "Vorsel-Quibex-Setup-v1.2.0.exe");
    EXPECT_FALSE(only_filename.checksum);

    // Values of the wrong type count as missing.
    const auto odd = read_update_info(json::parse(
        R"({"version": 12, "isCritical": "yes", "downloadUrl": ["x"], "changelog": null,
            "checksum": 5})"));
    EXPECT_EQ(odd.shown_version(), "Unknown");
    EXPECT_FALSE(odd.is_critical);
    EXPECT_EQ(odd.source, "");
    EXPECT_EQ(odd.release_notes, "");
    EXPECT_FALSE(odd.checksum);

    // Valid JSON that is not an object is an error, unlike an object with odd fields, which still
    // gives a record.
    for (const char* text : {"[]", "\"text\"", "3", "null"})
        EXPECT_THROW(read_update_info(json::parse(text)), std::invalid_argument) << text;
    // ordered_json keeps the keys as they were written. The default json type sorts them, which
    // would put downloadUrl before version.
    EXPECT_EQ(
        update_info_keys(nlohmann::ordered_json::parse(R"({"version": "1", "downloadUrl": "u"})")),
        "['version', 'downloadUrl']");
}

}  // namespace
}  // namespace quibex

namespace quibex {
namespace {

// Every shipped translation keeps the button row between the side margins.
TEST(UpdateWindowLayout, ButtonRowOfEveryLocaleFitsTheWindow) {
    const std::filesystem::path dir =
        std::filesystem::path(QUIBEX_SOURCE_DIR_FOR_TESTS) / "resources" / "locales";
    // Counted so that the test cannot pass by finding no translations at all; the check after the
    // loop wants two or more.
    int locales = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".json")
            continue;
        ++locales;
        std::ifstream in(entry.path());
        const json table = json::parse(in);
        // A key absent from the file gives the English fallback, so a partly translated locale is
        // measured with the texts it would show. A value that is not a string makes value() throw
        // and fails the test.
        const auto text = [&](const char* key, const char* fallback) {
            return table.value(key, std::string(fallback));
        };
        // Every label a button can carry: Download becomes "Try Again" after a failure, and a
        // critical update's third button closes.
        for (const char* download : {"download_update", "try_again"}) {
            for (const bool critical : {false, true}) {
                // The margins leave 490 pixels, and two gaps of 10 bring that to 470 for three
                // buttons. The English labels need 165.5 + 180.5 + 100 = 446, so a translation has
                // about 24 to spare, or three more characters.
                const UpdateButtonLabels labels{
                    text(download, "Download Update"), text("install_restart", "Install & Restart"),
                    critical ? text("update_close", "Close") : text("later", "Later")};
                const auto layout = layout_update_window(critical, false, labels);
                EXPECT_GE(layout.buttons.front().rect.x, 25) << entry.path().filename();
                EXPECT_LE(layout.buttons.back().rect.right(), 540 - 25) << entry.path().filename();
            }
        }
    }
    EXPECT_GE(locales, 2);
}

}  // namespace
}  // namespace quibex
