// User files that look like ours and records that point elsewhere, planted in the watched
// folders, the staging area and the trees: whatever the pipeline does with them, each user
// document survives whole and exactly once, records steer nothing outside the upload root,
// and only what the pipeline wrote itself is ever deleted.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "notifications/notification_service.h"
#include "pipeline/file_processor.h"
#include "pipeline/staging_record.h"
#include "pipeline/upload_manager.h"
#include "pipeline/upload_scheduler.h"
#include "temp_dir.h"
#include "test_config.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;

class FixedClock final : public Clock {
  public:
    std::chrono::system_clock::time_point now() const override { return when; }
    std::chrono::system_clock::time_point when = std::chrono::system_clock::now();
};

// One planted file below the temp folder ("@" stands for the upload root, "~" for the temp
// folder itself). A document is a user's file that must survive; the rest are records.
struct Plant {
    std::string path;
    std::string content;
    bool document = true;
    int age = 7200;
};

struct Env {
    test::TempDir tmp;
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    test::TestConfig config;
    std::ostringstream console;
    std::ostringstream sink;
    BaseNotificationService quiet{sink};
    std::unique_ptr<UploadScheduler> scheduler;
    std::shared_ptr<FileProcessor> processor;  // on the fixed clock

    fs::path root() const { return tmp / "root"; }
    fs::path at(const std::string& path) const {
        if (path.starts_with("@/"))
            return root() / path.substr(2);
        return tmp / path.substr(2);
    }
    std::string record_for(const std::string& original) const {
        return R"({"original_path": )" + nlohmann::json(at(original).string()).dump() +
               R"(, "staged_at": "2099-01-01 00:00:00.000000"})";
    }
    // The staged files of a category: everything there but our own records.
    std::vector<fs::path> staged(const std::string& category) const {
        std::vector<fs::path> out;
        for (auto it = fs::recursive_directory_iterator(root() / "System" / "temp" / category);
             it != fs::end(it); ++it) {
            if (it->is_regular_file() && !read_staging_record(it->path()))
                out.push_back(it->path());
        }
        return out;
    }
};

// Rows name only the members they need; the others start empty.
struct Row {
    const char* name;
    std::string settings{};
    std::vector<Plant> plants{};
    std::function<void(Env&)> act{};
    // Path -> content that must be there afterwards; paths that must not exist.
    std::map<std::string, std::string> present{};
    std::vector<std::string> absent{};
};

std::vector<fs::path> files_below(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (it->is_regular_file())
            out.push_back(it->path());
    }
    return out;
}

// The content of the one document of each per-file folder below `tree`, read the way every
// reader does: the record's "filename" names it.
std::map<std::string, std::string> tree_documents(const fs::path& tree) {
    std::map<std::string, std::string> out;
    for (const auto& path : files_below(tree)) {
        if (path.filename() != "metadata.json")
            continue;
        const auto record = nlohmann::json::parse(test::read_file(path));
        const std::string name = record["filename"];
        for (const auto& sibling : files_below(path.parent_path())) {
            if (sibling != path)
                out[name + " in " + path.parent_path().filename().string()] =
                    test::read_file(sibling);
        }
    }
    return out;
}

int count_records(const fs::path& tree) {
    int n = 0;
    for (const auto& path : files_below(tree))
        n += path.filename() == "metadata.json" ? 1 : 0;
    return n;
}

void requeue(Env& env, const std::string& category, const std::string& reason) {
    std::vector<FailureRecord> failures;
    for (const auto& file : env.staged(category))
        failures.push_back({file, reason});
    env.scheduler->failed_queue().requeue(failures);
}

const std::string kSubmitted = "the user's own metadata.json";

const Row kRows[] = {
    // A user's metadata.json is set aside (.json is not uploadable) beside its record.
    {.name = "DocumentNamedLikeTheRecordSetAside",
     .plants = {{"@/Upload Folders/ToVorsel/metadata.json", kSubmitted}},
     .act =
         [](Env& env) {
             env.processor->collect_ready_files({env.root() / "Upload Folders" / "ToVorsel"});
             const auto documents = tree_documents(env.root() / "Unsupported Files");
             ASSERT_EQ(documents.size(), 1u);
             EXPECT_EQ(documents.begin()->second, kSubmitted);
         },
     .absent = {"@/Upload Folders/ToVorsel/metadata.json"}},
    // Quarantined, then sent back: the document goes back, not its record.
    {.name = "DocumentNamedLikeTheRecordQuarantinedAndSentBack",
     .plants = {{"@/System/temp/ToVorsel/retry3__metadata.json", kSubmitted}},
     .act =
         [](Env& env) {
             requeue(env, "ToVorsel", "HTTP 500");
             ASSERT_EQ(count_records(env.root() / "System" / "Failed"), 1);
             EXPECT_EQ(env.scheduler->failed_queue().count(), 1);
             EXPECT_EQ(env.scheduler->retry_failed_uploads(), 1);
         },
     .present = {{"@/Upload Folders/ToVorsel/retry3__metadata.json", kSubmitted}}},
    {.name = "DocumentNamedLikeTheRecordBackedUp",
     .plants = {{"@/System/temp/ToVorsel/METADATA.json", kSubmitted}},
     .act =
         [](Env& env) {
             env.processor->backup_files(env.staged("ToVorsel"));
             const auto documents = tree_documents(env.root() / "backup");
             ASSERT_EQ(documents.size(), 1u);
             EXPECT_EQ(documents.begin()->second, kSubmitted);
         }},
    // A user's "x.metadata" in the staging area is a document, not a leftover record.
    {.name = "UserMetadataFileInTheStagingAreaGoesBack",
     .plants = {{"@/System/temp/ToVorsel/notes.metadata", "my notes"}},
     .act = [](Env& env) { env.scheduler->recover_orphaned_temp_files(); },
     .present = {{"@/Upload Folders/ToVorsel/notes.metadata", "my notes"}},
     .absent = {"@/System/temp/ToVorsel/notes.metadata"}},
    // What a killed process wrote goes; a hidden file of another shape stays.
    {.name = "OnlyOurOwnLeftoversAreDeleted",
     .plants = {{"@/System/temp/ToVorsel/x.pdf.metadata",
                 R"({"original_path": "/nowhere/x.pdf", "staged_at": "2024-01-01 00:00:00.0"})",
                 false},
                {"@/System/temp/ToVorsel/.x.pdf.metadata.tmp-123456", "{\"orig", false},
                {"@/backup/2024-01-01/ToVorsel/a_10-00-00_000000/.metadata.json.tmp-42", "{",
                 false},
                {"@/System/.metrics.json.tmp-7", "{", false},
                {"@/System/temp/ToVorsel/.keep.tmp-draft", "a user's hidden file"}},
     .act = [](Env& env) { env.scheduler->recover_orphaned_temp_files(); },
     .present = {{"@/System/temp/ToVorsel/.keep.tmp-draft", "a user's hidden file"}},
     .absent = {"@/System/temp/ToVorsel/x.pdf.metadata",
                "@/System/temp/ToVorsel/.x.pdf.metadata.tmp-123456",
                "@/backup/2024-01-01/ToVorsel/a_10-00-00_000000/.metadata.json.tmp-42",
                "@/System/.metrics.json.tmp-7"}},
    // A staged user file "b.pdf.metadata" is not overwritten by the record of a later b.pdf.
    {.name = "StagingRecordNeverReplacesAStagedDocument",
     .settings = "allowed_extensions = ,\n",
     .plants = {{"@/System/temp/ToVorsel/b.pdf.metadata", "a staged document"},
                {"@/Upload Folders/ToVorsel/b.pdf", "the pdf"}},
     .act =
         [](Env& env) {
             const auto staged =
                 env.processor->collect_ready_files({env.root() / "Upload Folders" / "ToVorsel"});
             ASSERT_EQ(staged.size(), 1u);
             EXPECT_EQ(staged[0].filename(), "b_1.pdf");
         },
     .present = {{"@/System/temp/ToVorsel/b.pdf.metadata", "a staged document"},
                 {"@/System/temp/ToVorsel/b_1.pdf", "the pdf"}}},
    // Records steer no move outside the watched folders, through a link, or into a folder
    // that is gone.
    {.name = "RecordPointingOutsideTheUploadRoot",
     .plants = {{"@/System/temp/ToVorsel/a.pdf", "a"}, {"~/elsewhere/keep.txt", "outside"}},
     .act =
         [](Env& env) {
             test::write_file(env.at("@/System/temp/ToVorsel/a.pdf.metadata"),
                              env.record_for("~/elsewhere/a.pdf"));
             requeue(env, "ToVorsel", "HTTP 500");
         },
     .present = {{"@/Upload Folders/ToVorsel/retry1__a.pdf", "a"}},
     .absent = {"~/elsewhere/retry1__a.pdf"}},
    {.name = "RecordPointingThroughALink",
     .plants = {{"@/System/temp/ToVorsel/a.pdf", "a"}, {"~/elsewhere/keep.txt", "outside"}},
     .act =
         [](Env& env) {
             // Where links cannot be made the row still checks a folder that is missing.
             std::error_code ec;
             fs::create_directory_symlink(env.at("~/elsewhere"),
                                          env.root() / "Upload Folders" / "ToVorsel" / "link", ec);
             test::write_file(env.at("@/System/temp/ToVorsel/a.pdf.metadata"),
                              env.record_for("@/Upload Folders/ToVorsel/link/a.pdf"));
             requeue(env, "ToVorsel", "HTTP 500");
         },
     .present = {{"@/Upload Folders/ToVorsel/retry1__a.pdf", "a"}},
     .absent = {"~/elsewhere/retry1__a.pdf"}},
    {.name = "RecordedFolderThatIsGone",
     .plants = {{"@/System/temp/ToVorsel/a.pdf", "a"}},
     .act =
         [](Env& env) {
             test::write_file(env.at("@/System/temp/ToVorsel/a.pdf.metadata"),
                              env.record_for("@/Upload Folders/Gone/sub/a.pdf"));
             requeue(env, "ToVorsel", "HTTP 500");
         },
     .present = {{"@/Upload Folders/ToVorsel/retry1__a.pdf", "a"}},
     .absent = {"@/Upload Folders/Gone"}},
    {.name = "QuarantineRecordPointingOutsideTheUploadRoot",
     .plants = {{"@/System/Failed/2099-01-01/Scans/a_10-00-00_000000/a.pdf", "a"},
                {"~/elsewhere/keep.txt", "outside"}},
     .act =
         [](Env& env) {
             test::write_file(
                 env.at("@/System/Failed/2099-01-01/Scans/a_10-00-00_000000/metadata.json"),
                 R"({"filename": "a.pdf", "original_path": )" +
                     nlohmann::json(env.at("~/elsewhere/a.pdf").string()).dump() + "}");
             EXPECT_EQ(env.scheduler->retry_failed_uploads(), 1);
         },
     .present = {{"@/Upload Folders/Scans/retry3__a.pdf", "a"}},
     .absent = {"~/elsewhere/retry3__a.pdf"}},
    // Two quarantines and two backups in one clock tick get folders of their own.
    {.name = "OneClockTickTwoQuarantines",
     .plants = {{"@/System/temp/ToVorsel/one/a.pdf", "one"},
                {"@/System/temp/ToVorsel/two/a.pdf", "two"}},
     .act =
         [](Env& env) {
             requeue(env, "ToVorsel", "File exceeds maximum size limit (25MB)");
             EXPECT_EQ(count_records(env.root() / "System" / "Failed"), 2);
         }},
    {.name = "OneClockTickTwoBackups",
     .plants = {{"@/System/temp/ToVorsel/one/a.pdf", "one"},
                {"@/System/temp/ToVorsel/two/a.pdf", "two"}},
     .act =
         [](Env& env) {
             env.processor->backup_files(env.staged("ToVorsel"));
             EXPECT_EQ(tree_documents(env.root() / "backup").size(), 2u);
         }},
    {.name = "OneClockTickTwoSetAside",
     .plants = {{"@/Upload Folders/ToVorsel/one/a.exe", "one"},
                {"@/Upload Folders/ToVorsel/two/a.exe", "two"}},
     .act =
         [](Env& env) {
             env.processor->collect_ready_files({env.root() / "Upload Folders" / "ToVorsel"});
             EXPECT_EQ(tree_documents(env.root() / "Unsupported Files").size(), 2u);
         }},
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

class PlantedFiles : public ::testing::TestWithParam<Row> {};

TEST_P(PlantedFiles, EveryDocumentSurvivesAndRecordsSteerNothing) {
    const Row& row = GetParam();
    Env env;
    env.config =
        test::make_test_config(env.tmp / "cfg", "[DIRECTORIES]\nbase_dir = " + env.root().string() +
                                                    "\n[SETTINGS]\n" + row.settings);
    std::multiset<std::string> documents;
    for (const auto& plant : row.plants) {
        test::write_file(env.at(plant.path), plant.content);
        test::age_file(env.at(plant.path), plant.age);
        if (plant.document)
            documents.insert(plant.content);
    }
    env.scheduler = std::make_unique<UploadScheduler>(
        env.config.store,
        std::make_shared<UploadManager>(env.config.store, make_service_client(env.config.store)),
        UploadSchedulerHooks{}, env.clock, env.console);
    env.processor = std::make_shared<FileProcessor>(env.config.store, env.clock, &env.quiet);
    row.act(env);

    for (const auto& [path, content] : row.present) {
        ASSERT_TRUE(fs::exists(env.at(path))) << path;
        EXPECT_EQ(test::read_file(env.at(path)), content) << path;
    }
    for (const auto& path : row.absent)
        EXPECT_FALSE(fs::exists(env.at(path))) << path;
    // Each document exactly once, anywhere: nothing lost, nothing replaced by a record.
    std::multiset<std::string> found;
    for (const auto& path : files_below(env.tmp.path())) {
        std::string content = test::read_file(path);
        if (documents.count(content) > 0)
            found.insert(content);
    }
    EXPECT_EQ(found, documents);
}

INSTANTIATE_TEST_SUITE_P(Rows, PlantedFiles, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace quibex
