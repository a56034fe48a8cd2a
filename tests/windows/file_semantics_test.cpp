/*
 * Pins down the file behaviour on Windows that the platform helpers and the standard listing must
 * show: long paths, moves, path order, exclusive files, locks and creation times. Each test works
 * on real files in its own temporary folder, apart from the ordering test, which only compares
 * paths.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/exclusive_file.h"
#include "platform/file_lock.h"
#include "platform/file_moves.h"
#include "platform/file_times.h"
#include "platform/path_order.h"
#include "temp_dir.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;

// Folder listings past 260 characters, which the C runtime's own listing cannot resolve:
// backup and quarantine folders are named after the files they hold.
TEST(FileSemanticsTest, FoldersAreListedWhateverTheirPathLength) {
    test::TempDir tmp;
    // The part below the temporary folder adds 244 characters (1+120+1+120+1+1), so the assertion
    // below depends on that folder's own path having at least 17.
    const fs::path deep = tmp / std::string(120, 'a') / std::string(120, 'b') / "c";
    test::write_file(deep / "file.pdf", "x");
    fs::create_directories(deep / "empty");
    ASSERT_GT(deep.wstring().size(), 260u);

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(deep))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"empty", "file.pdf"})) << "no . or ..";
    EXPECT_EQ(fs::directory_iterator(deep / "empty"), fs::directory_iterator());
    int found = 0;
    // This walk starts at a short path and has to descend to the long one by itself.
    for (const auto& entry : fs::recursive_directory_iterator(tmp.path()))
        found += entry.path().filename() == "file.pdf";
    EXPECT_EQ(found, 1);

    struct Case {
        fs::path path;
        std::errc error;
    } cases[] = {{deep / "missing", std::errc::no_such_file_or_directory},
                 {deep / "file.pdf", std::errc::not_a_directory}};
    for (const auto& c : cases) {
        std::error_code ec;
        fs::directory_iterator it(c.path, ec);
        EXPECT_EQ(ec, c.error) << c.path.filename();
    }
}

TEST(FileSemanticsTest, RenameNeverReplacesButAtomicWriteDoes) {
    test::TempDir tmp;
    test::write_file(tmp / "a.pdf", "new");
    test::write_file(tmp / "b.pdf", "old");
    std::error_code ec;
    rename_no_replace(tmp / "a.pdf", tmp / "b.pdf", ec);
    EXPECT_EQ(ec, std::errc::file_exists);
    // move_file reports the refusal by throwing, where rename_no_replace fills an error code.
    EXPECT_THROW(move_file(tmp / "a.pdf", tmp / "B.PDF"), fs::filesystem_error)
        << "names differing in case only are the same file";
    EXPECT_EQ(test::read_file(tmp / "b.pdf"), "old");

    rename_no_replace(tmp / "a.pdf", tmp / "sub" / "c.pdf", ec);
    EXPECT_TRUE(ec) << "no folder is created on the way";
    // Succeeds only if the refused moves above left a.pdf in place.
    move_file(tmp / "a.pdf", tmp / "c.pdf");
    EXPECT_EQ(test::read_file(tmp / "c.pdf"), "new");

    write_file_atomically(tmp / "b.pdf", "replaced");
    EXPECT_EQ(test::read_file(tmp / "b.pdf"), "replaced");
    write_file_atomically(tmp / "b.pdf", "again", false);
    EXPECT_EQ(test::read_file(tmp / "b.pdf"), "again");
    // No temporary file may remain beside the target after either write.
    for (const auto& entry : fs::directory_iterator(tmp.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos);
}

TEST(FileSemanticsTest, PathsSortWithoutRegardToCase) {
    // Name by name: folder "a" sorts before the file "a.pdf", "B" before "b.pdf".
    std::vector<fs::path> paths{"b/z.pdf", "B/a.pdf", "a.pdf", "A/b.pdf", "a/B/c.pdf"};
    // Comparing whole strings would put "a.pdf" before "a/B/c.pdf", because '.' (0x2E) sorts below
    // '/' (0x2F). By components, "a" is a prefix of "a.pdf" and comes first.
    std::sort(paths.begin(), paths.end(), path_less);
    const std::vector<fs::path> expected{"a/B/c.pdf", "A/b.pdf", "a.pdf", "B/a.pdf", "b/z.pdf"};
    EXPECT_EQ(paths, expected);
    // False in both directions makes the two spellings equivalent, as a strict weak ordering for
    // std::sort requires.
    EXPECT_FALSE(path_less("Report.PDF", "report.pdf"));
    EXPECT_FALSE(path_less("report.pdf", "Report.PDF"));
}

TEST(FileSemanticsTest, ExclusiveFileRefusesAnExistingFileAndKeepsReadersOut) {
    test::TempDir tmp;
    std::error_code ec;
    ExclusiveFile first = ExclusiveFile::create(tmp / "x.lock", ec);
    ASSERT_FALSE(ec);
    ASSERT_TRUE(first.write_all("1234"));
    ExclusiveFile second = ExclusiveFile::create(tmp / "x.lock", ec);
    EXPECT_TRUE(ec);
    EXPECT_FALSE(second.is_open());
    // The content also shows that the failed second create did not truncate the file.
    EXPECT_EQ(test::read_file(tmp / "x.lock"), "1234") << "others may read the owner's id";
    std::error_code remove_ec;
    EXPECT_FALSE(fs::remove(tmp / "x.lock", remove_ec)) << "but not delete it while it is open";
    // The handle has to be closed before the removal below can succeed.
    first.close();
    EXPECT_TRUE(fs::remove(tmp / "x.lock"));
}

TEST(FileSemanticsTest, InterProcessLockIsExclusiveUntilReleased) {
    test::TempDir tmp;
    InterProcessFileLock first(tmp / "state.lock");
    // Two lock objects on one path in the same process must exclude each other as two processes
    // would.
    InterProcessFileLock second(tmp / "state.lock");
    ASSERT_TRUE(first.try_lock_for(std::chrono::milliseconds(0)));
    // The holder does not let go during these 50 ms, so the wait has to end in failure.
    EXPECT_FALSE(second.try_lock_for(std::chrono::milliseconds(50)));
    first.unlock();
    // With a zero wait, this passes only if unlock has already freed the lock.
    EXPECT_TRUE(second.try_lock_for(std::chrono::milliseconds(0)));
}

TEST(FileSemanticsTest, CreationTimeIsRecorded) {
    test::TempDir tmp;
    // Five seconds of slack on either side absorb small differences between the file system's
    // timestamps and the system clock.
    const auto before = std::chrono::system_clock::now() - std::chrono::seconds(5);
    test::write_file(tmp / "new.pdf", "x");
    const auto created = file_creation_time(tmp / "new.pdf");
    ASSERT_TRUE(created.has_value());
    EXPECT_GT(*created, before);
    EXPECT_LT(*created, std::chrono::system_clock::now() + std::chrono::seconds(5));
    // A missing file gives an empty optional and no exception.
    EXPECT_FALSE(file_creation_time(tmp / "missing.pdf").has_value());
}

}  // namespace
}  // namespace quibex
