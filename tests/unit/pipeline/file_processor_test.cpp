/*
 * Takes files through the whole of FileProcessor's work in a temp base folder: watched folders are
 * scanned, ready files move to System/temp, unsupported ones are set aside with a reason, staged
 * ones go to the backup tree with a receipt, and old backups are purged. Tests using the fixture's
 * processor call make() first, since it is null until then. Notices are printed to a string
 * stream, so their wording can be checked as well.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/path_text.h"
#include "common/sha256.h"
#include "common/time_format.h"
#include "notifications/notification_service.h"
#include "pipeline/file_processor.h"
#include "pipeline/watched_directories.h"
#include "temp_dir.h"
#include "test_config.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;
using test::write_file;

class FileProcessorTest : public ::testing::Test {
  protected:
    // The extra text lands at the end of the [SETTINGS] section, so it must be whole lines of that
    // section. Called after files such as language texts are in place and before any staging.
    void make(const std::string& extra_settings = "") {
        config =
            test::make_test_config(tmp / "cfg", "[DIRECTORIES]\nbase_dir = " + root().string() +
                                                    "\n[SETTINGS]\n" + extra_settings);
        processor = std::make_shared<FileProcessor>(config.store, nullptr, &quiet);
        // An empty list of source folders gives the built-in set of watched folders.
        dirs = get_upload_directories(root(), "");
    }
    fs::path root() const { return tmp / "root"; }
    fs::path todo() const { return root() / "Upload Folders" / "ToVorsel"; }
    fs::path temp() const { return root() / "System" / "temp"; }
    // A file old enough to be staged.
    fs::path drop(const fs::path& path, const std::string& content = "x", int age = 120) {
        // The age is set after writing, as writing would make the file new again. The default of
        // 120 is past the staging cutoff; the 5 and 1 used below are not.
        write_file(path, content);
        test::age_file(path, age);
        return path;
    }
    // Relative to the staging area and with forward slashes, so the same expected names hold on
    // each platform.
    std::vector<std::string> staged_names(const std::vector<fs::path>& staged) const {
        std::vector<std::string> out;
        for (const auto& p : staged)
            out.push_back(p.lexically_relative(temp()).generic_string());
        return out;
    }
    std::ostringstream sink;
    // Writes into sink and is itself handed to the processor by pointer, so sink, quiet and
    // processor must be declared in this order to be destroyed in the reverse one.
    BaseNotificationService quiet{sink};
    test::TempDir tmp;
    test::TestConfig config;
    std::shared_ptr<FileProcessor> processor;
    std::vector<fs::path> dirs;
};

TEST_F(FileProcessorTest, WatchedDirectories) {
    struct Case {
        std::string source_dirs;
        std::vector<std::string> expected;
    };
    // In the second case Docs is watched under FTPS/Out only, while Scans is watched in both
    // trees. In the third, "distribution" takes the place of the built-in "Distribution" instead
    // of joining it, keeps the configured spelling, and so sorts after "ToVorsel" among the upload
    // folders.
    const Case cases[] = {
        {"",
         {"FTPS/Out/Distribution", "FTPS/Out/Distribution-Cache", "Upload Folders/Distribution",
          "Upload Folders/Distribution-Cache", "Upload Folders/ToVorsel"}},
        {"Docs, Scans",
         {"FTPS/Out/Docs", "FTPS/Out/Scans", "FTPS/Out/Distribution", "FTPS/Out/Distribution-Cache",
          "Upload Folders/Distribution", "Upload Folders/Distribution-Cache",
          "Upload Folders/Scans", "Upload Folders/ToVorsel"}},
        {"distribution",
         {"FTPS/Out/distribution", "FTPS/Out/Distribution-Cache",
          "Upload Folders/Distribution-Cache", "Upload Folders/ToVorsel",
          "Upload Folders/distribution"}},
    };
    for (const auto& c : cases) {
        test::TempDir base;
        std::vector<std::string> got;
        for (const auto& d : get_upload_directories(base.path(), c.source_dirs)) {
            got.push_back(d.lexically_relative(base.path()).generic_string());
        }
        EXPECT_EQ(got, c.expected) << c.source_dirs;
    }
    // A base path named FTPS: the watched folders hang off its parent.
    test::TempDir base;
    // The FTPS at the end of the base path is not doubled, and Upload Folders becomes its
    // neighbour, not its child.
    const auto stepped = get_upload_directories(base / "FTPS", "");
    EXPECT_EQ(stepped.front(), base / "FTPS" / "Out" / "Distribution");
    EXPECT_EQ(stepped.back(), base / "Upload Folders" / "ToVorsel");
}

TEST_F(FileProcessorTest, StagingKindsOfFiles) {
    // The shipped English texts, which name a file and its folder.
    fs::create_directories(tmp / "cfg" / "runtime" / "resources" / "locales");
    fs::copy_file(fs::path(QUIBEX_SOURCE_DIR_FOR_TESTS) / "resources" / "locales" / "en.json",
                  tmp / "cfg" / "runtime" / "resources" / "locales" / "en.json");
    make();
    drop(todo() / "sub1" / "sub2" / "a.pdf");
    drop(todo() / "young.pdf", "x", 5);
    // An upper-case .TMP is set aside as unsupported, while the lower-case scratch.tmp is left
    // where it is.
    drop(todo() / "report.TMP");
    drop(todo() / "scratch.tmp");
    drop(todo() / "noext");
    drop(todo() / "INVOICE.PDF.DX_", "x", 1);  // dangling, and young: set aside at once
    drop(todo() / ".git" / "a.pdf");
    drop(todo() / ".hidden.pdf");
    drop(todo() / "retry2__b.pdf");
    // Its pair is present, so it is not dangling; it is set aside because .dx_ is not among the
    // extensions allowed by default.
    drop(todo() / "retry2__b.pdf.dx_");

    const auto staged = processor->collect_ready_files(dirs);
    // Both names are relative to the category folder: subfolders survive staging, and the retry
    // marker stays in the staged name.
    EXPECT_EQ(staged_names(staged),
              (std::vector<std::string>{"ToVorsel/retry2__b.pdf", "ToVorsel/sub1/sub2/a.pdf"}));
    EXPECT_TRUE(fs::exists(todo() / "young.pdf"));
    EXPECT_TRUE(fs::exists(todo() / "scratch.tmp"));
    EXPECT_TRUE(fs::exists(todo() / ".git" / "a.pdf"));
    EXPECT_TRUE(fs::exists(todo() / ".hidden.pdf"));

    auto record =
        nlohmann::json::parse(test::read_file(temp() / "ToVorsel" / "retry2__b.pdf.metadata"));
    // The record names the file without its retry2__ marker, so a later return does not pile one
    // marker on another.
    EXPECT_EQ(record["original_path"], (todo() / "b.pdf").string());
    // Pins the exact layout, not just the values. The match begins at the quote that closes the
    // path, so its position is the length of the opening text plus the escaped path, which is the
    // dumped text less its own two quotes.
    EXPECT_EQ(std::string(test::read_file(temp() / "ToVorsel" / "retry2__b.pdf.metadata"))
                  .find("\", \"staged_at\": \""),
              std::string(R"({"original_path": ")").size() +
                  nlohmann::json((todo() / "b.pdf").string()).dump().size() - 2)
        << "the path as a JSON text (backslashes escaped on Windows)";

    // Set aside: the unsupported tree records why.
    std::map<std::string, std::pair<std::string, std::string>> reasons;
    for (auto it = fs::recursive_directory_iterator(root() / "Unsupported Files");
         it != fs::end(it); ++it) {
        if (it->path().filename() != "metadata.json")
            continue;
        auto r = nlohmann::json::parse(test::read_file(it->path()));
        // Keyed by the recorded name, which is the one without a retry marker: retry2__b.pdf.dx_
        // is found below as b.pdf.dx_.
        reasons[r["filename"]] = {r["reason"], r["extension"]};
    }
    // The name keeps its spelling, while the extension is recorded in lower case.
    EXPECT_EQ(reasons["report.TMP"],
              std::make_pair(std::string("unsupported_extension"), std::string(".tmp")));
    EXPECT_EQ(reasons["noext"],
              std::make_pair(std::string("unsupported_extension"), std::string("")));
    EXPECT_EQ(reasons["INVOICE.PDF.DX_"],
              std::make_pair(std::string("dangling_dx_file"), std::string(".dx_")));
    EXPECT_EQ(reasons["b.pdf.dx_"],
              std::make_pair(std::string("unsupported_extension"), std::string(".dx_")));
    // One notice names a file and the folder of the day where they all went.
    const std::string folder =
        path_utf8(root() / "Unsupported Files" /
                  format_local(std::chrono::system_clock::now(), "%Y-%m-%d") / "ToVorsel");
    // The four are report.TMP, noext, INVOICE.PDF.DX_ and the companion of b.pdf. They share one
    // notice instead of raising four.
    EXPECT_NE(sink.str().find("[WARN] Unsupported files moved: 4 files cannot be uploaded, "),
              std::string::npos)
        << sink.str();
    EXPECT_NE(sink.str().find(" among them. They were moved to " + folder + ".\n"),
              std::string::npos)
        << sink.str();
}

TEST_F(FileProcessorTest, ALoneUnsupportedFileIsNamedWithItsNewFolder) {
    make();
    // The notice is expected to say notes.xyz, without the marker.
    drop(todo() / "retry1__notes.xyz");
    // Emptied so that the comparison with the whole text sees only what the collecting prints.
    sink.str("");
    processor->collect_ready_files(dirs);
    const std::string folder =
        path_utf8(root() / "Unsupported Files" /
                  format_local(std::chrono::system_clock::now(), "%Y-%m-%d") / "ToVorsel");
    EXPECT_EQ(sink.str(),
              "[WARN] Unsupported Files Skipped: notes.xyz cannot be uploaded and was "
              "moved to " +
                  folder + ".\n");
}

TEST_F(FileProcessorTest, CompanionsWithAllowedDxAndCollisionsAcrossDirectories) {
    // The entries may have blanks, a leading dot and any case: " .DX_" allows the .dx_ companion,
    // which is then staged beside its PDF.
    make("allowed_extensions = pdf, .DX_\n");
    drop(todo() / "invoice.pdf");
    drop(todo() / "invoice.pdf.dx_");
    // Two watched folders end in the same category name and so share temp/Distribution. The FTPS
    // one comes first and keeps a.pdf; the second becomes a_1.pdf, and its content is checked to
    // show that nothing was overwritten.
    drop(root() / "FTPS" / "Out" / "Distribution" / "a.pdf", "one");
    drop(root() / "Upload Folders" / "Distribution" / "a.pdf", "two");
    const auto staged = processor->collect_ready_files(dirs);
    EXPECT_EQ(staged_names(staged),
              (std::vector<std::string>{"Distribution/a.pdf", "Distribution/a_1.pdf",
                                        "ToVorsel/invoice.pdf", "ToVorsel/invoice.pdf.dx_"}));
    EXPECT_EQ(test::read_file(temp() / "Distribution" / "a_1.pdf"), "two");
}

TEST_F(FileProcessorTest, SkipCutoffStagesYoungFilesButNeverLockedOnes) {
    // A list without a single entry allows every extension, which is why fresh.anything can be
    // staged.
    make("allowed_extensions = ,\n");
    drop(todo() / "fresh.anything", "x", 1);
    const auto locked = drop(todo() / "locked.pdf", "x", 1);
    config.platform->set_locked(locked, true);
    // Both files are too young to count as pending. The `true` in the next call lifts the age rule
    // but not the lock, so only the unlocked one is staged.
    EXPECT_EQ(processor->scan_pending_files(dirs), 0);
    const auto staged = processor->collect_ready_files(dirs, true);
    EXPECT_EQ(staged_names(staged), (std::vector<std::string>{"ToVorsel/fresh.anything"}));
    EXPECT_TRUE(fs::exists(locked));
}

TEST_F(FileProcessorTest, FallbackLockTestNeverCreatesAFile) {
    make();
    // The platform's own lock test fails, which sends file_in_use to its fallback. A missing file
    // counts as in use there, so that no caller goes on to move it, and testing it must not bring
    // it into being.
    config.platform->fail_lock_test = true;
    const fs::path gone = todo() / "gone.pdf";
    EXPECT_TRUE(processor->file_in_use(gone)) << "a file that is not there is not taken";
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_FALSE(processor->file_in_use(drop(todo() / "here.pdf")));
}

TEST_F(FileProcessorTest, BackupRecordsAndEmptiedFoldersGo) {
    make();
    drop(todo() / "sub1" / "sub2" / "a.pdf", "content");
    const auto staged = processor->collect_ready_files(dirs);
    ASSERT_EQ(staged.size(), 1u);
    // With no staging record its origin cannot be known, and the backup notes "Unknown" instead of
    // refusing it.
    test::write_file(temp() / "ToVorsel" / "loose.pdf", "");  // no staging record
    processor->backup_files({staged[0], temp() / "ToVorsel" / "loose.pdf"});

    // sub2 and then sub1 were left empty by the backup and are removed upwards, stopping short of
    // the staging area.
    EXPECT_FALSE(fs::exists(temp() / "ToVorsel" / "sub1"));
    EXPECT_TRUE(fs::exists(temp())) << "the staging area itself stays";
    std::map<std::string, std::string> originals;
    for (auto it = fs::recursive_directory_iterator(root() / "backup"); it != fs::end(it); ++it) {
        if (it->path().filename() != "metadata.json")
            continue;
        auto r = nlohmann::json::parse(test::read_file(it->path()));
        originals[r["filename"]] = r["original_path"];
        EXPECT_EQ(r["status"], "success");
        // Each file has a folder of its own right under the category, even a.pdf, which was staged
        // two subfolders deep.
        EXPECT_EQ(it->path().parent_path().parent_path().filename(), "ToVorsel");
    }
    EXPECT_EQ(originals["a.pdf"], (todo() / "sub1" / "sub2" / "a.pdf").string());
    EXPECT_EQ(originals["loose.pdf"], "Unknown");
}

// A file backed up with no answer noted (a run cut short before its backup) still gets its
// receipt, read from the file; one whose receipt cannot be written is not moved at all.
TEST_F(FileProcessorTest, NoFileReachesTheBackupTreeWithoutItsReceipt) {
    make();
    drop(todo() / "sub1" / "a.pdf", "content");
    drop(todo() / "b.pdf", "bee");
    const auto staged = processor->collect_ready_files(dirs);
    ASSERT_EQ(staged.size(), 2u);
    Delivery said;
    said.relative_path = "ToVorsel/b.pdf";
    // Not a real hash, so finding it in the receipt later proves that the noted answer was used
    // and not recomputed from the file.
    said.sha256 = "from the transport";
    said.status = 200;
    // Picks b.pdf by name, so the test does not lean on the order in which files are staged.
    const bool b_first = staged[0].filename() == "b.pdf";
    // Has to come before backup_files, which writes the receipt; a.pdf gets no such note and takes
    // the other path.
    processor->expect_receipt(staged[b_first ? 0 : 1], said);
    processor->backup_files(staged);
    std::map<std::string, Delivery> by_path;
    for (const auto& r : processor->receipts().read()) {
        by_path[r.delivery.relative_path] = r.delivery;
        // The receipt points at the place in the backup tree where the file really lies.
        EXPECT_TRUE(fs::exists(fs::u8path(r.kept))) << r.kept;
    }
    ASSERT_EQ(by_path.size(), 2u);
    // No answer was noted for this one, so hash and size come from the file itself: "content" is 7
    // bytes.
    EXPECT_EQ(by_path["ToVorsel/sub1/a.pdf"].sha256, sha256_hex("content"));
    EXPECT_EQ(by_path["ToVorsel/sub1/a.pdf"].size, 7u);
    EXPECT_EQ(by_path["ToVorsel/b.pdf"].sha256, "from the transport");

    drop(todo() / "c.pdf", "sea");
    const auto next = processor->collect_ready_files(dirs);
    ASSERT_EQ(next.size(), 1u);
    // The folder is moved away and a plain file takes its name, so a receipt can neither be
    // appended nor the folder created anew.
    fs::rename(root() / "receipts", tmp / "moved");
    test::write_file(root() / "receipts", "a file where the folder belongs");
    processor->backup_files(next);
    EXPECT_TRUE(fs::exists(next[0])) << "without its receipt the file stays staged";
}

TEST_F(FileProcessorTest, PurgesOnlyDateFoldersOlderThanTheRetention) {
    make("days_to_keep_backup = 7\n");
    const auto now = std::chrono::system_clock::now();
    auto day = [&](int days_ago) {
        return format_local(now - std::chrono::hours(24 * days_ago), "%Y-%m-%d");
    };
    // With 7 days kept, the folder of 8 days ago goes and that of 6 stays. "old" is no date and
    // "2023-13-01" has a thirteenth month, so neither is taken for a day folder, however old it
    // looks.
    for (const std::string& name :
         {day(8), day(6), std::string("old"), std::string("2023-13-01")}) {
        fs::create_directories(root() / "backup" / name);
    }
    // Receipts go with them: the eight-day-old one, never the six-day-old one.
    const ReceiptBook receipts = processor->receipts();
    // The last field, the place of the kept file, holds just the day here, so the receipt left
    // over can be recognised.
    for (int days_ago : {8, 6})
        receipts.append({day(days_ago) + " 12:00:00", {}, day(days_ago)});
    // Counts the removed day folder only; the receipt dropped along with it is not added.
    EXPECT_EQ(processor->cleanup_old_backups(), 1);
    EXPECT_FALSE(fs::exists(root() / "backup" / day(8)));
    for (const std::string& name : {day(6), std::string("old"), std::string("2023-13-01")}) {
        EXPECT_TRUE(fs::exists(root() / "backup" / name)) << name;
    }
    const auto left = receipts.read();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front().kept, day(6));
}

TEST_F(FileProcessorTest, RetentionOutsideASaneRangeNeverPurgesRecentBackups) {
    const auto now = std::chrono::system_clock::now();
    auto day = [&](int days_ago) {
        return format_local(now - std::chrono::hours(24 * days_ago), "%Y-%m-%d");
    };
    struct Case {
        const char* setting;
        int removed;  // of the folders 100 days ago, yesterday, today and tomorrow
    };
    // Far too large is clamped (nothing is old enough); none or negative is refused for the
    // default of 90 days.
    for (const Case& c : {Case{"999999", 0}, Case{"200000", 0}, Case{"-1", 1}, Case{"0", 1}}) {
        // Every setting gets its own tree, as an earlier case may have removed the oldest folder.
        test::TempDir base;
        auto case_config = test::make_test_config(
            base / "cfg", "[DIRECTORIES]\nbase_dir = " + (base / "root").string() +
                              "\n[SETTINGS]\ndays_to_keep_backup = " + c.setting + "\n");
        FileProcessor case_processor(case_config.store, nullptr, &quiet);
        for (int days_ago : {100, 1, 0, -1})
            fs::create_directories(base / "root" / "backup" / day(days_ago));
        EXPECT_EQ(case_processor.cleanup_old_backups(), c.removed) << c.setting;
        // These three have to survive whatever the setting; tomorrow's stands for a folder dated
        // ahead of the clock.
        for (int days_ago : {1, 0, -1}) {
            EXPECT_TRUE(fs::exists(base / "root" / "backup" / day(days_ago)))
                << c.setting << ": " << day(days_ago);
        }
    }
}

}  // namespace
}  // namespace quibex
