#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/tray_menu.h"
#include "fakes/fake_tray_manager.h"

namespace quibex {
namespace {

using Lines = std::vector<std::string>;

// The menu as lines: "---" for a separator, "Label>" for a submenu followed by its lines
// indented by two blanks, "(*)" and "(o)" before a marked and an unmarked radio item, " (greyed)"
// after a line that cannot be chosen.
void render(const std::vector<MenuItem>& items, const std::string& indent, Lines& out) {
    for (const MenuItem& item : items) {
        if (item.separator) {
            out.push_back(indent + "---");
            continue;
        }
        // radio is tested first, so checked() is called for radio items alone; other items get no
        // mark.
        const std::string mark = !item.radio ? "" : item.checked() ? "(*) " : "(o) ";
        out.push_back(indent + mark + item.label + (item.submenu.empty() ? "" : ">") +
                      (item.enabled ? "" : " (greyed)"));
        // A submenu's lines follow their heading, two blanks deeper. An empty submenu adds
        // nothing, which ends the recursion.
        render(item.submenu, indent + "  ", out);
    }
}

Lines menu_lines(const TrayMenuFacts& facts) {
    FakeTrayManager tray;
    TrayMenuActions actions;
    // The radio items are marked against this value, so "1h" gives "(*) Every 1 Hour". The other
    // actions stay unset, as rendering chooses no item.
    actions.reminder_interval = [] { return std::string("1h"); };
    const Translate fallback = [](const std::string&, const std::string& text) { return text; };
    Lines out;
    render(build_tray_menu(tray, facts, actions, fallback), "", out);
    return out;
}

// Every level of the menu: no separator first, last or twice in a row.
void expect_tidy_separators(const Lines& lines) {
    // Starts as though a separator had just passed, so one on the very first line fails the same
    // check as two in a row.
    std::string previous = "---";
    for (const std::string& line : lines) {
        // Both searches give the same position when the first text after the indentation is the
        // dashes. A label without dashes gives npos on the right and an index on the left.
        const bool separator = line.find_first_not_of(' ') == line.find("---");
        EXPECT_FALSE(separator && previous == "---") << "separator after '" << previous << "'";
        previous = separator ? "---" : line.substr(line.find_first_not_of(' '));
    }
    // An empty menu fails here too, because previous then still has its starting value.
    EXPECT_NE(previous, "---") << "the menu ends with a separator";
}

TEST(TrayMenu, GroupsAreDividedAndExitStandsApart) {
    // The toggles name what a click would do: autostart and schedule_enabled are on, so both lines
    // say "Disable". The reminder's line is a greyed heading for the radio items below it.
    const Lines submenus_signed_in = {
        "Open Upload Location",
        "Other Locations>",
        "  Backup",
        "  Failed",
        "  Unsupported Files",
        "  Receipts",
        "---",
        "Settings>",
        "  Check for Updates",
        "  Download Update",
        "  ---",
        "  Disable Auto Start",
        "  Disable Auto Upload",
        "  ---",
        "  Sign-In Reminder (greyed)",
        "  (o) Every 5 Minutes",
        "  (*) Every 1 Hour",
        "  (o) Every 5 Hours",
        "  (o) Never",
    };
    struct Case {
        const char* name;
        TrayMenuFacts facts;
        Lines head;  // the lines before the locations
        Lines tail;  // the lines after the settings
    };
    TrayMenuFacts signed_in;
    signed_in.reachable = true;
    signed_in.signed_in = true;
    signed_in.failed_files = 2;
    signed_in.account = "ann@example.com";
    signed_in.update_check = true;
    signed_in.update_pending = true;
    signed_in.autostart = true;
    signed_in.schedule_enabled = true;
    TrayMenuFacts signed_out;
    signed_out.reachable = true;
    // Copied after signed_in is complete, so it keeps the update, autostart and schedule facts and
    // its middle part must match the same list. A field set on signed_in after this line would not
    // reach it.
    TrayMenuFacts offline = signed_in;
    offline.reachable = false;
    offline.account.clear();
    offline.failed_files = 0;
    // The offline menu opens with "Refresh App" and has no status line above it. It still offers
    // "Sign Out", because signed_in remains true in the copy.
    const Case cases[] = {
        {"signed in",
         signed_in,
         {"2 files failed (greyed)", "---", "Start Upload", "Retry Failed Uploads", "---"},
         {"---", "Sign Out", "---", "Exit"}},
        {"signed out",
         signed_out,
         {"Not signed in (greyed)", "---", "Sign In", "---"},
         {"---", "Exit"}},
        {"service unreachable",
         offline,
         {"Refresh App", "Start Upload", "---"},
         {"---", "Sign Out", "---", "Exit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Lines lines = menu_lines(c.facts);
        expect_tidy_separators(lines);
        // Guards the slices below: with fewer lines the iterators would leave the vector. ASSERT
        // ends the test here, where EXPECT would go on.
        ASSERT_GE(lines.size(), c.head.size() + c.tail.size());
        EXPECT_EQ(Lines(lines.begin(), lines.begin() + static_cast<long>(c.head.size())), c.head);
        EXPECT_EQ(Lines(lines.end() - static_cast<long>(c.tail.size()), lines.end()), c.tail);
        // Skipped for the signed-out facts, which do not switch update_check on and so have other
        // lines under Settings.
        if (c.facts.update_check) {
            const Lines middle(lines.begin() + static_cast<long>(c.head.size()),
                               lines.end() - static_cast<long>(c.tail.size()));
            EXPECT_EQ(middle, submenus_signed_in);
        }
    }
}

TEST(TrayMenu, SettingsWithoutUpdatesOpenWithTheirToggles) {
    TrayMenuFacts facts;
    facts.reachable = true;
    facts.schedule_enabled = false;
    const Lines lines = menu_lines(facts);
    expect_tidy_separators(lines);
    const auto settings = std::find(lines.begin(), lines.end(), "Settings>");
    // The next line reads the element after settings, so a missing heading has to stop the test
    // first.
    ASSERT_NE(settings, lines.end());
    EXPECT_EQ(*(settings + 1), "  Enable Auto Upload") << "no separator opens the submenu";
    // The reminder's choices are in Settings itself: no menu is more than one submenu deep.
    for (const std::string& line : lines)
        EXPECT_LT(line.find_first_not_of(' '), 4u) << line;
}

TEST(TrayMenu, TheRestingPictureFollowsServiceAndSignIn) {
    struct Case {
        bool reachable;
        bool signed_in;
        const char* status;
    };
    // Reachability decides first: without the service both rows give "waiting", and signed_in
    // makes a difference only when the service answers.
    const Case cases[] = {
        {true, true, "idle"},
        {true, false, "signed_out"},
        {false, true, "waiting"},
        {false, false, "waiting"},  // signing in needs the service
    };
    for (const Case& c : cases) {
        TrayMenuFacts facts;
        facts.reachable = c.reachable;
        facts.signed_in = c.signed_in;
        EXPECT_EQ(resting_tray_status(facts), c.status)
            << "reachable=" << c.reachable << " signed_in=" << c.signed_in;
    }
}

}  // namespace
}  // namespace quibex
