// What a killed process leaves in the staging area is tidied by the next orphan recovery:
// the temporary file of a record cut short and a record whose file had already moved on go;
// a stranded file goes back to its folder with its record's help, without spending an
// attempt (the interruption was no failure of the file).
#include <gtest/gtest.h>

#include "pipeline/upload_manager.h"
#include "pipeline/upload_scheduler.h"
#include "test_config.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;

TEST(CrashLeftovers, OrphanRecoveryTidiesTheStagingArea) {
    test::TempDir tmp;
    const fs::path root = tmp / "root";
    auto config =
        test::make_test_config(tmp / "cfg", "[DIRECTORIES]\nbase_dir = " + root.string() + "\n");
    const fs::path staging = root / "System" / "temp" / "ToVorsel" / "sub";
    const fs::path source = root / "Upload Folders" / "ToVorsel" / "sub";
    // Killed while writing the record of a.pdf: a.pdf was staged, its record never completed.
    test::write_file(staging / "a.pdf", "a");
    test::write_file(staging / ".a.pdf.metadata.tmp-123456", R"({"original_path": ")");
    test::age_file(staging / "a.pdf", 7200);
    // Killed between backing up b.pdf and deleting its staging record.
    test::write_file(staging / "b.pdf.metadata",
                     R"({"original_path": ")" + (source / "b.pdf").string() + R"("})");
    // Killed in the upload of c.pdf.
    test::write_file(staging / "c.pdf", "c");
    test::write_file(staging / "c.pdf.metadata",
                     R"({"original_path": ")" + (source / "c.pdf").string() +
                         R"(", "staged_at": "2099-01-01 00:00:00.000000"})");
    test::age_file(staging / "c.pdf", 7200);

    fs::create_directories(source);
    std::ostringstream console;
    UploadScheduler scheduler(
        config.store,
        std::make_shared<UploadManager>(config.store, make_service_client(config.store)), {},
        nullptr, console);
    scheduler.recover_orphaned_temp_files();

    std::vector<std::string> left;
    for (auto it = fs::recursive_directory_iterator(root / "System" / "temp"); it != fs::end(it);
         ++it) {
        left.push_back(it->path().lexically_relative(root).string());
    }
    EXPECT_TRUE(left.empty()) << "left in the staging area: " << ::testing::PrintToString(left);
    EXPECT_EQ(test::read_file(source / "c.pdf"), "c") << "back where its record says";
    EXPECT_EQ(test::read_file(root / "Upload Folders" / "ToVorsel" / "a.pdf"), "a")
        << "without a record: the folder of its category";
}

}  // namespace
}  // namespace quibex
