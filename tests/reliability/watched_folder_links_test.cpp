// Links in a watched folder never bring a file from elsewhere into the pipeline: a link to a
// file or to a folder outside is neither listed, staged nor counted, and the file it points at
// stays where it is.
#include <gtest/gtest.h>

#include "pipeline/file_processor.h"
#include "test_config.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;

TEST(WatchedFolderLinks, NothingOutsideTheWatchedFolderIsTaken) {
    test::TempDir tmp;
    const fs::path root = tmp / "root";
    auto config =
        test::make_test_config(tmp / "cfg", "[DIRECTORIES]\nbase_dir = " + root.string() + "\n");
    const fs::path watched = root / "Upload Folders" / "ToVorsel";
    const fs::path outside = tmp / "elsewhere";
    test::write_file(watched / "inside.pdf", "inside");
    test::write_file(outside / "secret.pdf", "outside");
    test::write_file(outside / "folder" / "deep.pdf", "outside, deeper");
    fs::create_symlink(outside / "secret.pdf", watched / "link.pdf");
    fs::create_directory_symlink(outside / "folder", watched / "linked-folder");
    for (const auto& f :
         {watched / "inside.pdf", outside / "secret.pdf", outside / "folder" / "deep.pdf"}) {
        test::age_file(f, 120);
    }

    FileProcessor processor(config.store);
    EXPECT_EQ(processor.iter_source_files(watched), std::vector<fs::path>{watched / "inside.pdf"});
    EXPECT_EQ(processor.scan_pending_files({watched}), 1);
    const auto staged = processor.collect_ready_files({watched});
    ASSERT_EQ(staged.size(), 1u);
    EXPECT_EQ(staged[0].filename(), "inside.pdf");
    EXPECT_TRUE(fs::exists(outside / "secret.pdf"));
    EXPECT_TRUE(fs::exists(outside / "folder" / "deep.pdf"));
    EXPECT_TRUE(fs::is_symlink(watched / "link.pdf"));
}

}  // namespace
}  // namespace quibex
