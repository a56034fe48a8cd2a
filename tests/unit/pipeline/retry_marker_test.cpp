/*
 * Checks the names and the record text that the pipeline derives from a document's file name.
 * Short names are compared with exact results, while the long-name test checks properties such as
 * length, ending and repeatability, so it does not fix how a cut name is told apart from another.
 * Inserting and cleaning a retry marker are tested as opposite steps, also after shortening. The
 * free-name test needs real files, which it writes into a temporary folder.
 */
#include <gtest/gtest.h>

#include "common/py_json.h"
#include "common/time_format.h"
#include "pipeline/file_processor.h"
#include "pipeline/name_fit.h"
#include "pipeline/retry_marker.h"
#include "pipeline/staging_record.h"
#include "temp_dir.h"

namespace quibex {
namespace {

TEST(RetryMarker, CleanAndAttemptTable) {
    struct Case {
        const char* name;
        const char* cleaned;
        int attempt;
    };
    // A marker is "retry" in either case, digits, an optional stamp after one underscore, then two
    // underscores. It counts only at the start of the name, and a stamp holding a dot or an
    // underscore makes the whole name unmarked. In "retry1___c" the first two underscores close
    // the marker and the third stays with the name, giving "_c".
    const Case cases[] = {
        {"retry1__invoice.pdf", "invoice.pdf", 1},
        {"RETRY2__a.pdf", "a.pdf", 2},
        {"retry2_14-03-07__invoice.pdf", "invoice.pdf", 2},
        {"retry12__x", "x", 12},
        {"a_retry1__b.pdf", "a_retry1__b.pdf", 0},
        {"retry__a.pdf", "retry__a.pdf", 0},
        {"retry1_a.b__c.pdf", "retry1_a.b__c.pdf", 0},
        {"retry1_x_y__c.pdf", "retry1_x_y__c.pdf", 0},
        {"retry1___c", "_c", 1},
        {"plain.pdf", "plain.pdf", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clean_retry_marker(c.name), c.cleaned) << c.name;
        EXPECT_EQ(retry_attempt(c.name), c.attempt) << c.name;
    }
    EXPECT_EQ(insert_retry_marker("a.pdf"), "retry1__a.pdf");
    EXPECT_EQ(insert_retry_marker("a.pdf", 3), "retry3__a.pdf");
    EXPECT_EQ(insert_retry_marker("a.pdf", 2, "14-03-07"), "retry2_14-03-07__a.pdf");
    // Cleaning takes off one marker only: "retry1__a.pdf" gets a second marker in front and must
    // come back with its first one intact.
    for (const char* name : {"a.pdf", "retry1__a.pdf", ".env", "x"}) {
        EXPECT_EQ(clean_retry_marker(insert_retry_marker(name, 4, "10-11-12")), name);
    }
}

TEST(PerFileFolderName, PartBeforeTheFirstDotAndMicroseconds) {
    // The format stops at whole seconds, so the quarter second is added separately; it shows up as
    // the six digits 250000.
    const auto when = *parse_local("2026-03-02 14:03:07", "%Y-%m-%d %H:%M:%S") +
                      std::chrono::microseconds(250000);
    EXPECT_EQ(make_perfile_folder_name("report.final.pdf", when), "report_14-03-07_250000");
    // Nothing stands before the first dot here, so the folder name begins with the underscore of
    // the time part.
    EXPECT_EQ(make_perfile_folder_name(".hidden", when), "_14-03-07_250000");
    EXPECT_EQ(make_perfile_folder_name("README", when), "README_14-03-07_250000");
}

TEST(FreeName, CollisionsKeepTheTail) {
    test::TempDir tmp;
    for (const char* taken : {"a.pdf", "a.pdf.dx_", "retry1__a.pdf", "noext", "a_1.pdf"})
        test::write_file(tmp / taken, "");
    EXPECT_EQ(free_name_in(tmp.path(), "b.pdf"), "b.pdf");
    // "a_1.pdf" is taken as well, so the count goes on to 2. For "a.pdf.dx_" the number goes
    // before the whole tail, and "a_1.pdf.dx_" is still free.
    EXPECT_EQ(free_name_in(tmp.path(), "a.pdf"), "a_2.pdf");
    EXPECT_EQ(free_name_in(tmp.path(), "a.pdf.dx_"), "a_1.pdf.dx_");
    EXPECT_EQ(free_name_in(tmp.path(), "retry1__a.pdf"), "retry1__a_1.pdf");
    EXPECT_EQ(free_name_in(tmp.path(), "noext"), "noext_1");
}

TEST(LongNames, DerivedNamesFitAndStayStable) {
    const std::string umlauts = [] {
        std::string s;
        for (int i = 0; i < 120; ++i)
            s += "\xc3\xbc";  // 240 bytes of "ü"
        return s;
    }();
    struct Case {
        std::string name;
        std::size_t limit;
        std::string ending;
    };
    // The names have 254, 244, 300 and 271 bytes, so each one is over its own limit and has to be
    // cut.
    const Case cases[] = {
        {std::string(250, 'a') + ".pdf", 240, ".pdf"},
        {umlauts + ".pdf", 200, ".pdf"},
        {std::string(300, 'n'), 255, ""},
        {std::string(240, 'x') + "." + std::string(30, 'y'), 100, ""},
    };
    for (const auto& c : cases) {
        const std::string fitted = fit_name(c.name, c.limit);
        EXPECT_LE(fitted.size(), c.limit) << c.name;
        EXPECT_TRUE(fitted.ends_with(c.ending)) << fitted;
        EXPECT_EQ(fit_name(c.name, c.limit), fitted) << "the same name gives the same result";
        // Cutting alone would turn 300 and 301 times "n" into the same 255 bytes, so the result
        // must also depend on the part that is dropped.
        EXPECT_NE(fit_name(c.name + "z", c.limit), fitted) << "no two long names meet";
        EXPECT_FALSE(fitted.empty());
    }
    // 180 bytes are 90 whole two-byte characters, which leaves at most 20 of the 200 bytes for the
    // ending and whatever tells cut names apart.
    EXPECT_TRUE(fit_name(umlauts + ".pdf", 200).starts_with(umlauts.substr(0, 180)))
        << "cut between characters, never inside one";
    EXPECT_EQ(fit_name("short.pdf", 20), "short.pdf");

    // The staging record of the longest name and its retry names stay within the limit.
    const std::string longest = std::string(251, 'l') + ".pdf";
    // The document name has 255 bytes and ".metadata" would make it 264. Only the last path
    // component is measured, because the limit applies to a single name.
    const std::string record =
        staging_record_path("/staging/ToVorsel/" + longest).filename().string();
    EXPECT_TRUE(record.ends_with(".metadata"));
    EXPECT_LE(record.size() + 16, MAX_NAME_BYTES) << "room for the atomic write's temporary name";
    EXPECT_EQ(staging_record_path("/s/a.pdf"), std::filesystem::path("/s/a.pdf.metadata"));
    for (const auto& stamp : {std::string(), std::string("14-03-07-12")}) {
        // The cut must fall in the document's name and not in the marker, or the attempt number
        // could no longer be read back. With the stamp the marker takes 20 bytes, without it 8.
        const std::string marked = insert_fitting_retry_marker(longest, 2, stamp);
        EXPECT_LE(marked.size(), MAX_NAME_BYTES);
        EXPECT_EQ(retry_attempt(marked), 2);
        EXPECT_TRUE(clean_retry_marker(marked).ends_with(".pdf"));
    }
    EXPECT_EQ(insert_fitting_retry_marker("a.pdf", 1), "retry1__a.pdf");

    // A document and its companion keep one stem however they are shortened, around the
    // lengths where only the longer companion would need it.
    for (const std::size_t length : {200u, 238u, 240u, 242u, 244u, 250u, 251u, 300u}) {
        const std::string document = std::string(length - 4, 'd') + ".pdf";
        for (const auto& stamp : {std::string(), std::string("14-03-07-12")}) {
            const std::string marked = insert_fitting_retry_marker(document, 3, stamp);
            // At 244 bytes without a stamp, the marked document comes to 252 bytes and its
            // companion to 256. Under a limit between the two, fitting each name by itself would
            // shorten only the companion and part the stems.
            const std::string companion = insert_fitting_retry_marker(document + ".DX_", 3, stamp);
            EXPECT_LE(companion.size(), MAX_NAME_BYTES) << length;
            EXPECT_EQ(clean_retry_marker(companion), clean_retry_marker(marked) + ".DX_") << length;
            EXPECT_TRUE(clean_retry_marker(marked).ends_with(".pdf")) << length;
        }
    }
    // The time part adds 16 bytes, which would bring 250 to 266, so the stem has to give way and
    // still leave 8 bytes spare.
    EXPECT_LE(make_perfile_folder_name(std::string(250, 'p')).size() + 8, MAX_NAME_BYTES);
}

TEST(RecordJson, PythonStyleSeparatorsAndAsciiEscapes) {
    // The ordered type keeps keys as inserted; the plain one would sort "n" before "original_path"
    // and fail the comparisons below.
    nlohmann::ordered_json record;
    record["original_path"] = "/data/Überweisung.pdf";
    record["n"] = 3;
    EXPECT_EQ(dump_record(record), R"({"original_path": "/data/\u00dcberweisung.pdf", "n": 3})");
    EXPECT_EQ(dump_record(record, 2),
              "{\n  \"original_path\": \"/data/\\u00dcberweisung.pdf\",\n  \"n\": 3\n}");
    // These two bytes never occur in UTF-8, and the JSON library's dump throws on them by default,
    // so dump_record must choose another way to handle them.
    record["bad"] = std::string("\xff\xfe");
    EXPECT_NO_THROW(dump_record(record)) << "a file name that is not UTF-8 must not crash a record";
}

}  // namespace
}  // namespace quibex
