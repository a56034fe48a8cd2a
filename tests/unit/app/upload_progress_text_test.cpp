/*
 * Checks how the progress of an upload run turns into text: the hover text, the menu's status
 * line, the terminal bar, and the throttling that limits how often they are redrawn. The first
 * test uses the shipped locale files, the others the built-in English. BatchProgress comes last;
 * it supplies the numbers by turning the bytes sent of one request into files and bytes of the
 * whole run. Time comes from a clock that the test moves by hand.
 */
#include "app/upload_progress_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "app/upload_progress_display.h"
#include "pipeline/upload_progress.h"

namespace quibex {
namespace {

// The texts say "MB" but count in units of 1024 * 1024 bytes.
constexpr std::uint64_t MiB = 1024 * 1024;

// The texts as the shipped locale files have them.
Translate locale(const std::string& language) {
    // A missing file is not skipped: parse() throws on the unreadable stream and the test fails.
    std::ifstream in(std::string(QUIBEX_SOURCE_DIR_FOR_TESTS) + "/resources/locales/" + language +
                     ".json");
    // Shared, because the returned function outlives this call and may be copied; the copies then
    // use one table.
    const auto table = std::make_shared<nlohmann::json>(nlohmann::json::parse(in));
    return [table](const std::string& key, const std::string& fallback) {
        // value() returns the fallback for a key the file lacks, so a missing Dutch text shows up
        // as English and fails the comparison.
        return table->value(key, fallback);
    };
}

TEST(UploadProgressText, HoverTextAndStatusLineInBothLanguages) {
    // The odd bytes test the rounding: 52 MiB + 123 shows as 52 because the amount done is rounded
    // down, and 120 MiB - 5 shows as 120 because the total is rounded up.
    const UploadProgress run{17, 40, 52 * MiB + 123, 120 * MiB - 5};
    struct Case {
        const char* language;
        std::string hover;
        std::vector<std::string> status;  // signed out, uploading, failed, signed in, no address
    };
    const Case cases[] = {
        {"en",
         "Uploading 17 of 40 files (52 of 120 MB)",
         {"Not signed in", "Uploading 17 of 40 files", "3 files failed", "Signed in as a@b.nl",
          ""}},
        {"nl",
         "Uploaden: 17 van 40 bestanden (52 van 120 MB)",
         {"Niet aangemeld", "Uploaden: 17 van 40 bestanden", "3 bestanden mislukt",
          "Aangemeld als a@b.nl", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const Translate translate = locale(c.language);
        EXPECT_EQ(progress_hover_text(run, translate), c.hover);
        // All reasons for a status line are set at first except being signed in. Each step below
        // then removes the one that won, which reveals the order: not signed in, uploading, failed
        // files, account, and finally an empty line.
        TrayMenuFacts facts;
        facts.account = "a@b.nl";
        facts.failed_files = 3;
        facts.upload = run;
        std::vector<std::string> status;
        status.push_back(menu_status_line(facts, translate));  // not signed in wins
        facts.signed_in = true;
        status.push_back(menu_status_line(facts, translate));
        facts.upload.reset();
        status.push_back(menu_status_line(facts, translate));
        facts.failed_files = 0;
        status.push_back(menu_status_line(facts, translate));
        facts.account.clear();
        status.push_back(menu_status_line(facts, translate));
        EXPECT_EQ(status, c.status);
    }
}

TEST(UploadProgressText, MegabytesNeverShowTheTotalBeforeTheLastByte) {
    // One byte short of 10 MiB shows 9 MB and nine marks out of ten, though half the files are
    // done: the bar follows bytes, not files. The row of zeros makes sure that an empty run
    // divides by nothing.
    const struct {
        UploadProgress progress;
        std::string hover;
        std::string bar;
    } cases[] = {
        {{0, 0, 0, 0}, "Uploading 0 of 0 files (0 of 0 MB)", "[          ] 0/0 files  0/0 MB"},
        {{0, 3, 0, 1}, "Uploading 0 of 3 files (0 of 1 MB)", "[          ] 0/3 files  0/1 MB"},
        {{1, 2, 10 * MiB - 1, 10 * MiB},
         "Uploading 1 of 2 files (9 of 10 MB)",
         "[######### ] 1/2 files  9/10 MB"},
        {{2, 2, 10 * MiB, 10 * MiB},
         "Uploading 2 of 2 files (10 of 10 MB)",
         "[##########] 2/2 files  10/10 MB"},
    };
    const Translate english = [](const std::string&, const std::string& fallback) {
        return fallback;
    };
    for (const auto& c : cases) {
        EXPECT_EQ(progress_hover_text(c.progress, english), c.hover);
        EXPECT_EQ(terminal_progress_bar(c.progress, 10), c.bar);
    }
}

// Moves only when advance() is called, so the 250 ms limit is tested without waiting or depending
// on the machine's speed.
class SteppingClock : public Clock {
  public:
    std::chrono::system_clock::time_point now() const override { return now_; }
    void advance(std::chrono::milliseconds by) { now_ += by; }

  private:
    std::chrono::system_clock::time_point now_{std::chrono::seconds(1'700'000'000)};
};

TEST(UploadProgressDisplay, AtMostFourUpdatesASecondAndTheLastAlways) {
    SteppingClock clock;
    std::vector<std::string> hovers;
    int ended = 0;
    int menus = 0;
    std::ostringstream terminal;
    UploadProgressDisplay::Hooks hooks;
    hooks.show_hover = [&](const std::string& text) { hovers.push_back(text); };
    hooks.run_ended = [&] { ++ended; };
    hooks.refresh_menu = [&] { ++menus; };
    hooks.translate = [](const std::string&, const std::string& fallback) { return fallback; };
    hooks.terminal = &terminal;
    UploadProgressDisplay display(clock, hooks);

    // Reports every 50 ms for 1.2 s: the first, then one per 250 ms.
    for (int i = 0; i <= 24; ++i) {
        // i / 12 makes the file count 0 up to i = 11, 1 up to i = 23 and 2 at i = 24. Updates get
        // through at i = 0, 5, 10, 15 and 20, that is at 0, 250, 500, 750 and 1000 ms.
        display.report({i / 12, 2, static_cast<std::uint64_t>(i) * MiB, 24 * MiB});
        clock.advance(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(hovers.size(), 5u);
    EXPECT_EQ(hovers.front(), "Uploading 0 of 2 files (0 of 24 MB)");
    ASSERT_TRUE(display.current().has_value());
    // The report at i = 24 already said 2 files, but it was held back. current() gives the last
    // progress that was shown, from i = 20.
    EXPECT_EQ(display.current()->files_done, 1);
    EXPECT_EQ(menus, 2) << "the status line is redrawn when the file count moves";

    // The trailing false marks the end of the run: run_ended fires, current() becomes empty and
    // the menu is redrawn a third time.
    display.report({2, 2, 24 * MiB, 24 * MiB, false});  // at once, inside the 250 ms
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(display.current().has_value());
    EXPECT_EQ(menus, 3);
    const std::string drawn = terminal.str();
    // Each drawing begins with a carriage return to overwrite the line: five updates and the final
    // one. The newline comes at the end of the run.
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), '\r'), 6);
    EXPECT_TRUE(drawn.ends_with("\r[##############################] 2/2 files  24/24 MB\n"))
        << drawn;
}

TEST(BatchProgress, BodyBytesSentBecomeFilesAndBytesOfTheRun) {
    // The run starts with 3 of 10 files and 30 of 70 MiB done. The parts add 40 MiB but only three
    // files, since the empty part is flagged as not counting, which gives 6 files and 70 MiB at
    // the end.
    const BatchProgress batch({3, 10, 30 * MiB, 70 * MiB},
                              {{10 * MiB, true}, {0, false}, {20 * MiB, true}, {10 * MiB, true}});
    const std::uint64_t body = 40 * MiB + 4000;  // the framing adds a little
    // body / 4 is 10 MiB + 1000. The second row is thus 3000 bytes short of the first 10 MiB file
    // and the third 2000 bytes past it. Sending more than the body, as in the last row, must not
    // count beyond the batch.
    const struct {
        std::uint64_t sent;
        int files;
        std::uint64_t bytes_at_least;
    } cases[] = {
        {0, 3, 30 * MiB},
        {body / 4 - 4000, 3, 39 * MiB},
        {body / 4 + 1000, 4, 40 * MiB},  // the first file is out, the empty companion uncounted
        {body - 1, 5, 69 * MiB},
        {body, 6, 70 * MiB},
        {body + 99, 6, 70 * MiB},
    };
    for (const auto& c : cases) {
        const UploadProgress now = batch.at(c.sent, body);
        EXPECT_EQ(now.files_done, c.files) << c.sent;
        EXPECT_GE(now.bytes_done, c.bytes_at_least) << c.sent;
        EXPECT_LE(now.bytes_done, 70 * MiB) << c.sent;
        EXPECT_EQ(now.files_total, 10);
    }
    EXPECT_EQ(batch.done(), (UploadProgress{6, 10, 70 * MiB, 70 * MiB}));
    // A body of size 0 gives the starting state; there is no share to compute from it.
    EXPECT_EQ(batch.at(5, 0), (UploadProgress{3, 10, 30 * MiB, 70 * MiB}));
}

}  // namespace
}  // namespace quibex
