/*
 * Checks retry markers, per-file folder names, free names in a folder and the text of a JSON
 * record against exact expected results. The marker functions are tested one by one and then as a
 * round trip, in which cleaning must undo inserting. Only names short enough to need no cutting
 * occur here.
 */
#include <gtest/gtest.h>

#include "common/py_json.h"
#include "common/time_format.h"
#include "pipeline/file_processor.h"
#include "pipeline/retry_marker.h"
#include "temp_dir.h"

namespace quibex {
namespace {

TEST(RetryMarker, CleanAndAttemptTable) {
    struct Case {
        const char* name;
        const char* cleaned;
        int attempt;
    };
    // A row with attempt 0 is a name without a valid marker, and cleaning must return it
    // unchanged. Digits are required, so "retry__a.pdf" is such a name, and several digits are
    // read as one number, so "retry12__x" gives 12.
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
    for (const char* name : {"a.pdf", "retry1__a.pdf", ".env", "x"}) {
        // For "retry1__a.pdf" the name in between is "retry4_10-11-12__retry1__a.pdf"; cleaning
        // must stop after the outer marker.
        EXPECT_EQ(clean_retry_marker(insert_retry_marker(name, 4, "10-11-12")), name);
    }
}

TEST(PerFileFolderName, PartBeforeTheFirstDotAndMicroseconds) {
    const auto when = *parse_local("2026-03-02 14:03:07", "%Y-%m-%d %H:%M:%S") +
                      std::chrono::microseconds(250000);
    EXPECT_EQ(make_perfile_folder_name("report.final.pdf", when), "report_14-03-07_250000");
    EXPECT_EQ(make_perfile_folder_name(".hidden", when), "_14-03-07_250000");
    EXPECT_EQ(make_perfile_folder_name("README", when), "README_14-03-07_250000");
}

TEST(FreeName, CollisionsKeepTheTail) {
    test::TempDir tmp;
    // "a_1.pdf" is put there to force a second step for "a.pdf", which therefore ends at
    // "a_2.pdf".
    for (const char* taken : {"a.pdf", "a.pdf.dx_", "retry1__a.pdf", "noext", "a_1.pdf"})
        test::write_file(tmp / taken, "");
    EXPECT_EQ(free_name_in(tmp.path(), "b.pdf"), "b.pdf");
    EXPECT_EQ(free_name_in(tmp.path(), "a.pdf"), "a_2.pdf");
    EXPECT_EQ(free_name_in(tmp.path(), "a.pdf.dx_"), "a_1.pdf.dx_");
    // The retry marker stays at the front and the number goes before the extension, so the attempt
    // can still be read from the new name.
    EXPECT_EQ(free_name_in(tmp.path(), "retry1__a.pdf"), "retry1__a_1.pdf");
    EXPECT_EQ(free_name_in(tmp.path(), "noext"), "noext_1");
}

TEST(RecordJson, PythonStyleSeparatorsAndAsciiEscapes) {
    nlohmann::ordered_json record;
    record["original_path"] = "/data/Überweisung.pdf";
    record["n"] = 3;
    // The expected text is a raw string, so the escape is six plain characters in the output and
    // not the letter itself.
    EXPECT_EQ(dump_record(record), R"({"original_path": "/data/\u00dcberweisung.pdf", "n": 3})");
    EXPECT_EQ(dump_record(record, 2),
              "{\n  \"original_path\": \"/data/\\u00dcberweisung.pdf\",\n  \"n\": 3\n}");
    record["bad"] = std::string("\xff\xfe");
    EXPECT_NO_THROW(dump_record(record)) << "a file name that is not UTF-8 must not crash a record";
}

}  // namespace
}  // namespace quibex
