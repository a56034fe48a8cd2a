/*
 * Feeds staged files to the batch uploader while a scripted test server answers, then checks the
 * result from both ends. The returned lists show which files were delivered or failed and why, and
 * the server's record shows how files were grouped and which fields they carried. A test sets the
 * server script and the stored settings first, builds a new manager if a setting or the wait
 * callback matters, and only then uploads. The wait callback records the back-off or ignores it,
 * so retries cost no real time.
 */
#include <gtest/gtest.h>

#include "config/config_store.h"
#include "log_capture.h"
#include "pipeline_fixture.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

class UploadManagerTest : public ::testing::Test, protected test::PipelineFixture {
  protected:
    // Numbering starts at 100 so that path order equals creation order: 21 files run from doc100
    // to doc120, whereas unpadded numbers would sort doc10 before doc2. The retry test relies on
    // this to work out a file's batch from its index.
    std::vector<fs::path> documents(int n, const std::string& folder = "ToVorsel") {
        std::vector<fs::path> files;
        for (int i = 0; i < n; ++i)
            files.push_back(staged(folder + "/doc" + std::to_string(100 + i) + ".pdf"));
        return files;
    }
};

TEST_F(UploadManagerTest, BatchesByDocumentCountAndBytes) {
    constexpr std::uintmax_t MiB = 1024 * 1024;
    struct Case {
        std::string name;
        // A function rather than a ready list, because the loop empties the staging area before
        // each case and would delete files made while the table was built.
        std::function<std::vector<fs::path>()> files;
        std::vector<int> per_request;
        int failed;
    };
    // The rows pin two limits per request: 20 documents and 26214400 bytes (25 MiB). With 21
    // documents the last one moves to a second request.
    const std::vector<Case> cases = {
        {"21 documents", [&] { return documents(21); }, {20, 1}, 0},
        {"20 documents with companions",
         [&] {
             // Twenty companions join twenty documents, and all 40 files are still expected in one
             // request, so a companion does not use up one of the 20 places.
             auto files = documents(20);
             for (int i = 0; i < 20; ++i)
                 files.push_back(staged("ToVorsel/doc" + std::to_string(100 + i) + ".pdf.dx_"));
             return files;
         },
         {40},
         0},
        {"20 MiB + 6 MiB",
         [&] {
             // Together 26 MiB, over the limit, though each file fits alone: two requests and no
             // failure.
             return std::vector{staged("ToVorsel/a.pdf", 20 * MiB),
                                staged("ToVorsel/b.pdf", 6 * MiB)};
         },
         {1, 1},
         0},
        {"exactly the limit",
         [&] {
             // Twice 13107200 is exactly 26214400, so the byte limit is inclusive.
             return std::vector{staged("ToVorsel/a.pdf", 13107200),
                                staged("ToVorsel/b.pdf", 13107200)};
         },
         {2},
         0},
        {"one byte over",
         [&] {
             // The first file is one byte too large and fails without being sent. The second has
             // exactly the permitted size and goes out alone, hence one request with one file.
             return std::vector{staged("ToVorsel/big.pdf", 26214401),
                                staged("ToVorsel/ok.pdf", 26214400)};
         },
         {1},
         1},
    };
    for (const auto& c : cases) {
        // Without this reset the request list would still hold the previous case's uploads.
        server.reset();
        fs::remove_all(temp());
        const auto files = c.files();
        const BatchResult result = manager->upload_files_batch(files);
        EXPECT_EQ(files_per_request(), c.per_request) << c.name;
        EXPECT_EQ(result.failed.size(), static_cast<std::size_t>(c.failed)) << c.name;
        // By count, each input file must end up as either delivered or failed; none may drop out
        // of the result silently.
        EXPECT_EQ(result.delivered.size() + result.failed.size(), files.size()) << c.name;
    }
    EXPECT_EQ(
        manager->upload_files_batch({staged("ToVorsel/big.pdf", 26214401)}).failed.front().reason,
        "File exceeds maximum size limit (25MB)");
}

TEST_F(UploadManagerTest, WireFormatFieldsAndCleanedNames) {
    // Covers three parsing rules: spaces around a name are trimmed, an entry without an equals
    // sign is skipped, and the later of two entries for one folder wins, so ToVorsel maps to
    // Second.
    config.store->set(key::type_mapping,
                      "Scans = ScanType, broken, ToVorsel=First, ToVorsel=Second");
    manager = std::make_shared<UploadManager>(config.store, make_service_client(config.store),
                                              [](auto) {});
    const auto a = staged("ToVorsel/sub1/retry2__report.pdf");
    const auto b = staged("Scans/b.pdf");
    const auto c = staged("Other/c.pdf");
    const BatchResult result = manager->upload_files_batch({c, b, a});
    ASSERT_EQ(result.delivered.size(), 3u);
    const auto received = server.received();
    // The record holds one entry per file, not per request. The assertion stops the test here,
    // since the indexing below would otherwise run past the end.
    ASSERT_EQ(received.size(), 3u);
    // Sorted by path: Other, Scans, ToVorsel.
    EXPECT_EQ(received[0]["relative_folder_path"], "Other");
    // Other has no mapping entry, so its type falls back to the plain word ToVorsel, not to what
    // the ToVorsel folder is mapped to.
    EXPECT_EQ(received[0]["type"], "ToVorsel");
    EXPECT_EQ(received[1]["type"], "ScanType");
    EXPECT_EQ(received[2]["relative_folder_path"], "ToVorsel/sub1");
    // The file lies in sub1, yet its type comes from the mapping of the top folder, while the path
    // sent keeps the subfolder.
    EXPECT_EQ(received[2]["type"], "Second");
    EXPECT_EQ(received[2]["file_name"], "report.pdf")
        << "the retry marker never leaves the machine";
    // Both order and spelling are compared exactly: the path and type fields of all files come
    // before the first file part, and the mix of upper and lower case in the names is part of the
    // format.
    EXPECT_EQ(
        received[0]["fields"],
        json::array({"Files[0].RelativeFolderPath", "files[0].Type", "Files[1].RelativeFolderPath",
                     "files[1].Type", "Files[2].RelativeFolderPath", "files[2].Type",
                     "Files[0].File", "Files[1].File", "Files[2].File"}));
}

TEST_F(UploadManagerTest, RetriesAndAbortRules) {
    struct Case {
        std::string name;
        // One entry per request, used in order. Requests beyond the last entry get the normal
        // answer, which is how two scripted 500s lead to a successful third attempt.
        json script;
        int batches;
        std::vector<std::string> reasons_by_batch;  // "" = delivered
        std::vector<std::chrono::milliseconds> waits;
        bool token_kept = true;
    };
    // A batch gets three attempts with waits of 1 s and 2 s, and no wait follows the last. Running
    // out of attempts on 503 aborts the later batches, on 429 only its own. A 401 also ends the
    // rest and drops the token. The zero delay entry merely lets batch 1 pass, so that the 401
    // meets batch 2. An acknowledgement with too few entries, or with success as text, fails the
    // whole batch without a retry.
    const std::vector<Case> cases = {
        {"500,500,200", json::array({{{"status", 500}}, {{"status", 500}}}), 1, {""}, {1s, 2s}},
        {"503 x3 in batch 1 of 3",
         json::array({{{"status", 503}}, {{"status", 503}}, {{"status", 503}}}),
         3,
         {"Max retries reached (HTTP 503)", "Aborted due to server error 503",
          "Aborted due to server error 503"},
         {1s, 2s}},
        {"429 x3 in batch 1 of 2",
         json::array({{{"status", 429}}, {{"status", 429}}, {{"status", 429}}}),
         2,
         {"Max retries reached (HTTP 429)", ""},
         {1s, 2s}},
        {"413 is not retried", json::array({{{"status", 413}}}), 2, {"HTTP 413", ""}, {}},
        {"201 is retried", json::array({{{"status", 201}, {"body", "[]"}}}), 1, {""}, {1s}},
        {"401 in batch 2 of 3",
         json::array({{{"delay_ms", 0}}, {{"status", 401}}}),
         3,
         {"", "Auth error 401", "Auth error 401"},
         {},
         false},
        {"short acknowledgement",
         json::array({{{"status", 200}, {"body", R"([{"success": true}])"}}}),
         1,
         {"Invalid upload acknowledgement"},
         {}},
        {"success as text",
         json::array({{{"status", 200}, {"body", R"([{"success": "true"}, {"success": true}])"}}}),
         1,
         {"Invalid upload acknowledgement"},
         {}},
    };
    for (const auto& c : cases) {
        server.reset();
        fs::remove_all(temp());
        waits.clear();
        // A new token for each case, because the 401 case leaves the store signed out and the
        // cases after it could not upload.
        config.store->set_token(server.create_token());
        // Two files per batch, so the 2 * batches documents made below fill each batch exactly.
        config.store->set(key::batch_size, "2");
        manager = std::make_shared<UploadManager>(
            config.store, make_service_client(config.store),
            [this](std::chrono::milliseconds d) { waits.push_back(d); });
        server.script("upload", c.script);
        const auto files = documents(2 * c.batches);
        const BatchResult result = manager->upload_files_batch(files);
        const auto reasons = test::reasons_by_path(result);
        for (int b = 0; b < c.batches; ++b) {
            for (int i = 0; i < 2; ++i) {
                // Batch b holds files 2b and 2b + 1; for b = 1 these are doc102 and doc103.
                const auto& file = files[static_cast<std::size_t>(2 * b + i)];
                const auto it = reasons.find(file);
                // A file without a recorded reason was delivered, which the table writes as an
                // empty string.
                EXPECT_EQ(it == reasons.end() ? "" : it->second,
                          c.reasons_by_batch[static_cast<std::size_t>(b)])
                    << c.name << " batch " << b + 1;
            }
        }
        EXPECT_EQ(waits, c.waits) << c.name;
        EXPECT_EQ(!token().empty(), c.token_kept) << c.name;
    }
}

TEST_F(UploadManagerTest, ARefusedBatchLogsWhatTheServiceSaid) {
    test::LogCapture log;
    server.script(
        "upload",
        json::array({{{"status", 400}, {"body", R"({"message": "backslash in file name"})"}}}));
    // Only one 400 is scripted, so a second attempt would have succeeded: the failure shows that
    // 400 is not retried. The result keeps the bare status, and the service's own message goes to
    // the log.
    const BatchResult result = manager->upload_files_batch(documents(1));
    ASSERT_EQ(result.failed.size(), 1u);
    EXPECT_EQ(result.failed[0].reason, "HTTP 400");
    EXPECT_TRUE(log.contains("refused by the service: backslash in file name")) << log.text();
}

TEST_F(UploadManagerTest, PerFileRejectionsAndOrphanCompanions) {
    server.reject("*bad*", "Virus found");
    // No reason is given here, which brings out the manager's default text for a rejected file.
    server.reject("*plain*");
    const auto good = staged("ToVorsel/good.pdf");
    const auto bad = staged("ToVorsel/bad.pdf");
    const auto plain = staged("ToVorsel/plain.pdf");
    const auto orphan = staged("ToVorsel/a.pdf.dx_");
    const BatchResult result = manager->upload_files_batch({good, bad, plain, orphan});
    EXPECT_EQ(result.delivered, std::vector<fs::path>{good});
    const auto reasons = test::reasons_by_path(result);
    EXPECT_EQ(reasons.at(bad), "Virus found");
    EXPECT_EQ(reasons.at(plain), "Server rejected file");
    EXPECT_EQ(reasons.at(orphan), "Orphan .dx_ file: pair a.pdf missing in same folder");
}

TEST_F(UploadManagerTest, NetworkFailuresAndCancellation) {
    // A connection dropped mid-body three times: the batch fails, the rest is aborted.
    server.script("upload", json::array({{{"reset_after_bytes", 100}},
                                         {{"reset_after_bytes", 100}},
                                         {{"reset_after_bytes", 100}}}));
    // One file per batch, so the three dropped connections use up all attempts of the first file
    // and the second is never tried.
    config.store->set(key::batch_size, "1");
    manager = std::make_shared<UploadManager>(
        config.store, make_service_client(config.store),
        [this](std::chrono::milliseconds d) { waits.push_back(d); });
    auto files = documents(2);
    auto result = manager->upload_files_batch(files);
    auto reasons = test::reasons_by_path(result);
    // Only the prefix is pinned, as the rest of the text depends on the network error.
    EXPECT_EQ(reasons.at(files[0]).rfind("Network error: ", 0), 0u) << reasons.at(files[0]);
    EXPECT_EQ(reasons.at(files[1]), "Aborted due to network error");

    CancelEvent cancel;
    cancel.set();
    result = manager->upload_files_batch(files, {}, std::nullopt, &cancel);
    for (const auto& f : result.failed)
        EXPECT_EQ(f.reason, "Upload cancelled");
    // The loop above would also pass on an empty list, so the count is needed to prove that both
    // files failed.
    EXPECT_EQ(result.failed.size(), 2u);

    config.store->set_token("");
    result = manager->upload_files_batch(files);
    for (const auto& f : result.failed)
        EXPECT_EQ(f.reason, "No OAuth token");
}

TEST_F(UploadManagerTest, ProgressAndSingleFilePath) {
    std::vector<std::string> progress;
    config.store->set(key::batch_size, "2");
    manager = std::make_shared<UploadManager>(config.store, make_service_client(config.store),
                                              [](auto) {});
    manager->upload_files_batch(documents(3), [&](const std::string& m, int k, int n) {
        progress.push_back(m + " " + std::to_string(k) + "/" + std::to_string(n));
    });
    // Three documents at two per batch give two calls, and the batch number counts from 1.
    EXPECT_EQ(progress, (std::vector<std::string>{"Uploading batch 1/2 (2 documents) 1/2",
                                                  "Uploading batch 2/2 (1 documents) 2/2"}));

    const auto single = staged("Scans/one.pdf");
    const auto wrong = staged("Scans/one.exe");
    EXPECT_EQ(manager->upload_files({single, wrong}), std::make_pair(1, 1));
    // Unlike the batch call, this path reports ToVorsel as the folder although the file was staged
    // under Scans.
    EXPECT_EQ(server.received().back()["relative_folder_path"], "ToVorsel");
    EXPECT_FALSE(fs::exists(single)) << "a delivered file is backed up at once";
}

}  // namespace
}  // namespace quibex
