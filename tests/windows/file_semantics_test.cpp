#include <gtest/gtest.h>

#include <algorithm>

#include "platform/exclusive_file.h"
#include "platform/file_lock.h"
#include "platform/file_moves.h"
#include "platform/file_times.h"
#include "platform/path_order.h"
#include "temp_dir.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;

TEST(FileSemanticsTest, RenameNeverReplacesButAtomicWriteDoes) {
    test::TempDir tmp;
    test::write_file(tmp / "a.pdf", "new");
    test::write_file(tmp / "b.pdf", "old");
    std::error_code ec;
    rename_no_replace(tmp / "a.pdf", tmp / "b.pdf", ec);
    EXPECT_EQ(ec, std::errc::file_exists);
    EXPECT_THROW(move_file(tmp / "a.pdf", tmp / "B.PDF"), fs::filesystem_error)
        << "names differing in case only are the same file";
    EXPECT_EQ(test::read_file(tmp / "b.pdf"), "old");

    rename_no_replace(tmp / "a.pdf", tmp / "sub" / "c.pdf", ec);
    EXPECT_TRUE(ec) << "no folder is created on the way";
    move_file(tmp / "a.pdf", tmp / "c.pdf");
    EXPECT_EQ(test::read_file(tmp / "c.pdf"), "new");

    write_file_atomically(tmp / "b.pdf", "replaced");
    EXPECT_EQ(test::read_file(tmp / "b.pdf"), "replaced");
    write_file_atomically(tmp / "b.pdf", "again", false);
    EXPECT_EQ(test::read_file(tmp / "b.pdf"), "again");
    for (const auto& entry : fs::directory_iterator(tmp.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos);
}

TEST(FileSemanticsTest, PathsSortWithoutRegardToCase) {
    // Name by name: folder "a" sorts before the file "a.pdf", "B" before "b.pdf".
    std::vector<fs::path> paths{"b/z.pdf", "B/a.pdf", "a.pdf", "A/b.pdf", "a/B/c.pdf"};
    std::sort(paths.begin(), paths.end(), path_less);
    const std::vector<fs::path> expected{"a/B/c.pdf", "A/b.pdf", "a.pdf", "B/a.pdf", "b/z.pdf"};
    EXPECT_EQ(paths, expected);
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
    EXPECT_EQ(test::read_file(tmp / "x.lock"), "1234") << "others may read the owner's id";
    std::error_code remove_ec;
    EXPECT_FALSE(fs::remove(tmp / "x.lock", remove_ec)) << "but not delete it while it is open";
    first.close();
    EXPECT_TRUE(fs::remove(tmp / "x.lock"));
}

TEST(FileSemanticsTest, InterProcessLockIsExclusiveUntilReleased) {
    test::TempDir tmp;
    InterProcessFileLock first(tmp / "state.lock");
    InterProcessFileLock second(tmp / "state.lock");
    ASSERT_TRUE(first.try_lock_for(std::chrono::milliseconds(0)));
    EXPECT_FALSE(second.try_lock_for(std::chrono::milliseconds(50)));
    first.unlock();
    EXPECT_TRUE(second.try_lock_for(std::chrono::milliseconds(0)));
}

TEST(FileSemanticsTest, CreationTimeIsRecorded) {
    test::TempDir tmp;
    const auto before = std::chrono::system_clock::now() - std::chrono::seconds(5);
    test::write_file(tmp / "new.pdf", "x");
    const auto created = file_creation_time(tmp / "new.pdf");
    ASSERT_TRUE(created.has_value());
    EXPECT_GT(*created, before);
    EXPECT_LT(*created, std::chrono::system_clock::now() + std::chrono::seconds(5));
    EXPECT_FALSE(file_creation_time(tmp / "missing.pdf").has_value());
}

}  // namespace
}  // namespace quibex
