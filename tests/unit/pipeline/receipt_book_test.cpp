/*
 * Checks a book of receipts kept as one JSON line each, in one file per month. Receipts are
 * appended to real files in a temporary folder, damaged by hand where needed, and read back or
 * pruned through the same book. The last test covers the text table, which needs no files.
 */
#include "pipeline/receipt_book.h"

#include <gtest/gtest.h>

#include <fstream>

#include "temp_dir.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;

// Only time and path vary. The size, 2 * 1024 * 1024 bytes, appears as "2.0 MB" in the table, and
// the 64-character hash is cut there to its first 12.
Receipt receipt_at(const std::string& time, const std::string& path) {
    Receipt r;
    r.time = time;
    r.delivery.relative_path = path;
    r.delivery.size = 2 * 1024 * 1024;
    r.delivery.sha256 = std::string(64, 'a');
    r.delivery.batch = 2;
    r.delivery.request = 3;
    r.delivery.index = 1;
    r.delivery.status = 200;
    r.delivery.answer = {{"success", true}, {"id", "x1"}};
    r.kept = "/b/" + path;
    return r;
}

std::vector<std::string> paths_of(const std::vector<Receipt>& receipts) {
    std::vector<std::string> out;
    for (const auto& r : receipts)
        out.push_back(r.delivery.relative_path);
    return out;
}

TEST(ReceiptBook, LinesGoToTheFileOfTheirMonthAndReadBackWhole) {
    test::TempDir tmp;
    const ReceiptBook book(tmp.path() / "receipts");
    // December is appended before November on purpose: read() must still return the November
    // receipt first.
    book.append(receipt_at("2026-12-01 09:00:00", "ToVorsel/Bericht M\xC3\xBCller.pdf"));
    book.append(receipt_at("2026-11-30 23:59:59", "ToVorsel/a.pdf"));
    book.append(receipt_at("2026-12-16 10:00:00", "Scans/sub/b.pdf"));

    EXPECT_TRUE(fs::exists(tmp.path() / "receipts" / "2026-11.jsonl"));
    const std::string december = test::read_file(tmp.path() / "receipts" / "2026-12.jsonl");
    EXPECT_EQ(std::count(december.begin(), december.end(), '\n'), 2);
    EXPECT_NE(december.find("M\\u00fcller"), std::string::npos) << "ASCII only: " << december;
    // Searching backwards from position 0 can match only at the very start, so this pins the first
    // two keys and their order.
    EXPECT_EQ(december.rfind(R"({"time": "2026-12-01 09:00:00", "path": )", 0), 0u);

    const auto all = book.read();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(receipt_line(all[0]),
              receipt_line(receipt_at("2026-11-30 23:59:59", "ToVorsel/a.pdf")));
    EXPECT_EQ(all[1].delivery.relative_path, "ToVorsel/Bericht M\xC3\xBCller.pdf");
    EXPECT_EQ(all[2].delivery.answer["id"], "x1");

    // The start day itself counts: "2026-12-01" still returns the receipt of 09:00 that day, while
    // "2026-12-02" leaves only the one of the 16th.
    const struct {
        const char* since;
        std::vector<std::string> paths;
    } cases[] = {
        {"", {"ToVorsel/a.pdf", "ToVorsel/Bericht M\xC3\xBCller.pdf", "Scans/sub/b.pdf"}},
        {"2026-11-30", {"ToVorsel/a.pdf", "ToVorsel/Bericht M\xC3\xBCller.pdf", "Scans/sub/b.pdf"}},
        {"2026-12-01", {"ToVorsel/Bericht M\xC3\xBCller.pdf", "Scans/sub/b.pdf"}},
        {"2026-12-02", {"Scans/sub/b.pdf"}},
        {"2027-01-01", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(paths_of(book.read(c.since)), c.paths) << "since " << c.since;
}

TEST(ReceiptBook, ADamagedLineIsSkippedAndCountedNeverTheEnd) {
    test::TempDir tmp;
    const ReceiptBook book(tmp.path());
    book.append(receipt_at("2026-12-01 09:00:00", "first.pdf"));
    {
        std::ofstream out(tmp.path() / "2026-12.jsonl", std::ios::app | std::ios::binary);
        out << "{\"time\": \"2026-12-01 09:00:01\", \"path\": \"torn.pdf\", \"si\n"  // cut short
            << "[1, 2]\n"                                       // not an object
            << "{\"time\": \"2026-12-01\", \"path\": \"x\"}\n"  // fields missing
            << "\n"                                             // blank: fine
            << "\xff\xfe garbage\r\n";
    }
    {
        // As a kill in mid-append leaves it: no line end.
        std::ofstream out(tmp.path() / "2026-12.jsonl", std::ios::app | std::ios::binary);
        out << "{\"time\": \"2026-12-01 09:00:02\", \"pa";
    }
    // This append has to start a new line first. Glued to the torn text, the receipt would be
    // unreadable and missing from the list below.
    book.append(receipt_at("2026-12-02 09:00:00", "last.pdf"));
    // Only the month files may be read; this text would otherwise raise the damaged count to 6.
    std::ofstream(tmp.path() / "notes.txt") << "not ours";

    // Starting at -1 shows that read() sets the count and does not add to it, which would give 4.
    int damaged = -1;
    EXPECT_EQ(paths_of(book.read("", &damaged)),
              (std::vector<std::string>{"first.pdf", "last.pdf"}));
    EXPECT_EQ(damaged, 5) << "the torn line stays apart from the receipt after it";
}

TEST(ReceiptBook, PruningDropsWhatIsOlderThanTheCutOffAndKeepsTheRest) {
    test::TempDir tmp;
    const ReceiptBook book(tmp.path());
    for (const char* time : {"2026-08-31 23:00:00", "2026-09-14 08:00:00", "2026-09-15 08:00:00",
                             "2026-10-01 00:00:00"}) {
        // Each path is named after its day, such as "2026-09-14.pdf", so the list read after
        // pruning shows which days survived.
        book.append(receipt_at(time, std::string(time).substr(0, 10) + ".pdf"));
    }
    std::ofstream(tmp.path() / "2026-09.jsonl", std::ios::app) << "damaged\n";

    // The two dropped are 31 August and 14 September. The receipt of 15 September stays, as the
    // cut-off day is not older than itself, so the September file is kept with that receipt and
    // the damaged line.
    EXPECT_EQ(book.prune("2026-09-15"), 2);
    EXPECT_FALSE(fs::exists(tmp.path() / "2026-08.jsonl")) << "a month wholly past goes";
    int damaged = 0;
    EXPECT_EQ(paths_of(book.read("", &damaged)),
              (std::vector<std::string>{"2026-09-15.pdf", "2026-10-01.pdf"}));
    EXPECT_EQ(damaged, 1) << "a damaged line is never dropped for its age";
    // A second pass with the same cut-off finds nothing more, and the damaged line does not count
    // as dropped.
    EXPECT_EQ(book.prune("2026-09-15"), 0);
}

TEST(ReceiptBook, TheTableHasAHeaderAndOneAlignedRowPerReceipt) {
    // Columns count characters, not bytes: "één" is three wide.
    const std::string table = receipts_table({receipt_at("2026-12-01 09:00:00", "ToVorsel/a.pdf"),
                                              receipt_at("2026-12-02 10:00:00", "b.pdf"),
                                              receipt_at("2026-12-03 11:00:00", "één.pdf")});
    // "ToVorsel/a.pdf" sets the File column to 14 characters. "één.pdf" is 7 characters but 9
    // bytes in UTF-8, so it takes 7 spaces of padding plus the gap of two; padding by bytes would
    // shift its last column left by two. The last column is not padded, so no row ends in spaces.
    EXPECT_EQ(
        table,
        "Time                 Size    Status  SHA-256       File            Kept in\n"
        "2026-12-01 09:00:00  2.0 MB  200     aaaaaaaaaaaa  ToVorsel/a.pdf  /b/ToVorsel/a.pdf\n"
        "2026-12-02 10:00:00  2.0 MB  200     aaaaaaaaaaaa  b.pdf           /b/b.pdf\n"
        "2026-12-03 11:00:00  2.0 MB  200     aaaaaaaaaaaa  één.pdf         /b/één.pdf\n");
}

}  // namespace
}  // namespace quibex
