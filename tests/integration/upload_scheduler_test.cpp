/*
 * Runs whole upload cycles on real folders against a scripted test server and follows each file to
 * where it ends up: the backup tree, the upload folder under a retry name, quarantine, or the
 * folder for unsupported files. Most tests drop files, set the server's answers and call a cycle
 * directly; two start the scheduler's own timer. Return pairs, the server's record, metrics,
 * receipts and console text are then compared with what lies on disk. The store, manager and
 * scheduler are shared through the fixture, so a test that changes a setting read at construction
 * must build a new scheduler before it runs a cycle.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>

#include "auth/auth_app.h"
#include "common/sha256.h"
#include "common/time_format.h"
#include "config/config_store.h"
#include "pipeline/file_processor.h"
#include "pipeline/receipt_book.h"
#include "pipeline/retry_marker.h"
#include "pipeline/upload_scheduler.h"
#include "pipeline_fixture.h"
#include "quarantine_record.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class UploadSchedulerTest : public ::testing::Test, protected test::PipelineFixture {
  protected:
    void SetUp() override { make_scheduler(); }
    // A manager and scheduler made now: the processor they share reads its settings when made.
    void make_scheduler(UploadSchedulerHooks hooks = {}) {
        // The old scheduler is destroyed before its replacement is made, so two of them never work
        // on the same folders at once.
        scheduler.reset();
        manager = std::make_shared<UploadManager>(
            config.store, make_service_client(config.store),
            [this](std::chrono::milliseconds d) { waits.push_back(d); });
        // Filled in here for each scheduler, so tests pass only the hooks they care about; a
        // sign-in object passed by a caller would be overwritten.
        hooks.auth_app = std::make_shared<AuthApp>(config.store, make_service_client(config.store));
        scheduler = std::make_unique<UploadScheduler>(config.store, manager, std::move(hooks),
                                                      nullptr, console);
    }
    // The default age of two minutes is above the minute that a timed cycle waits before it takes
    // a file. Ageing has to follow the write, which would set the time to now again.
    fs::path drop(const fs::path& path, const std::string& content, int age = 120) {
        test::write_file(path, content);
        test::age_file(path, age);
        return path;
    }
    // Every regular file below the root, by content digest, with where it lies.
    std::multimap<std::string, fs::path> files_by_digest() const {
        // A multimap, so that two copies of the same content at different places both show up.
        std::multimap<std::string, fs::path> out;
        for (auto it = fs::recursive_directory_iterator(root()); it != fs::end(it); ++it) {
            const auto name = it->path().filename().string();
            // Records, metrics and receipts are the pipeline's own bookkeeping; leaving them out
            // keeps the map to the files a user dropped.
            if (!it->is_regular_file() || name == "metadata.json" || name == "metrics.json" ||
                name.ends_with(".metadata") || name.ends_with(".jsonl")) {
                continue;
            }
            out.emplace(sha256_file_hex(it->path()), it->path());
        }
        return out;
    }
    json failed_record(const std::string& filename) const {
        return test::quarantine_record(root() / "System" / "Failed", filename);
    }
    // As a run stopped between staging and upload leaves a file: just dropped, staged with its
    // record (a manual run stages without waiting for files to age).
    void left_staged(const std::string& name) {
        const fs::path file = temp() / "ToVorsel" / name;
        test::write_file(file, name);
        // The record sits beside the staged file, under its full name plus .metadata. The format
        // gives whole seconds, so the fraction is appended by hand.
        test::write_file(
            file.string() + ".metadata",
            json{{"original_path", (uploads() / name).string()},
                 {"staged_at",
                  format_local(std::chrono::system_clock::now(), "%Y-%m-%d %H:%M:%S") + ".000000"}}
                .dump());
    }
    // Declared before the scheduler on purpose: members are destroyed in reverse order, so the
    // stream outlives the scheduler that writes to it.
    std::ostringstream console;
    std::unique_ptr<UploadScheduler> scheduler;
};

TEST_F(UploadSchedulerTest, DroppedFilesReachTheServiceAndTheBackupTree) {
    config.store->set(key::allowed_extensions, "pdf,txt,dx_");
    make_scheduler();
    // Keyed by the name without its retry marker, since that is the name the server, the backup
    // and the receipts use: retry1__d.pdf is looked up as d.pdf.
    std::map<std::string, std::string> digests;
    std::map<std::string, std::uintmax_t> sizes;
    for (const auto& [folder, name] :
         std::vector<std::pair<std::string, std::string>>{{"ToVorsel", "a.pdf"},
                                                          {"ToVorsel", "a.pdf.dx_"},
                                                          {"Distribution", "b.txt"},
                                                          {"Distribution", "b.txt.dx_"},
                                                          {"ToVorsel", "sub/c.pdf"},
                                                          {"ToVorsel", "retry1__d.pdf"}}) {
        const auto path = drop(uploads(folder) / name, "content of " + name);
        digests[clean_retry_marker(path.filename().string())] = sha256_file_hex(path);
        sizes[clean_retry_marker(path.filename().string())] = fs::file_size(path);
    }
    server.reject("b.txt.dx_", "Checksum mismatch");

    // Delivered are a.pdf, b.txt, c.pdf and d.pdf, which makes 4. The companion a.pdf.dx_ is
    // delivered too but not counted, while the refused b.txt.dx_ counts as the one failure.
    EXPECT_EQ(scheduler->run_upload_cycle(), std::make_pair(4, 1))
        << "documents only; the failed companion counts";

    std::map<std::string, std::string> received;
    for (const auto& r : server.received())
        received[r["file_name"]] = r["sha256"];
    // Five of the six files: the rejected companion does not appear among those the server
    // accepted.
    EXPECT_EQ(received.size(), 5u);
    for (const auto& [name, digest] : received)
        EXPECT_EQ(digest, digests[name]) << name;

    const auto metrics = json::parse(test::read_file(root() / "System" / "metrics.json"));
    EXPECT_EQ(metrics["success_last_cycle"], 4);
    EXPECT_EQ(metrics["failed_last_cycle"], 1);
    // Unlike the success figure, this one includes companions: four documents and two companions.
    EXPECT_EQ(metrics["staged_last_cycle"], 6);
    EXPECT_EQ(metrics["total_uploaded"], 4);

    const auto today = format_local(std::chrono::system_clock::now(), "%Y-%m-%d");
    int backed_up = 0;
    for (auto it = fs::recursive_directory_iterator(root() / "backup" / today); it != fs::end(it);
         ++it) {
        // Each backed-up file has a metadata.json beside it that names it, so counting the records
        // counts the files. The expected 5 are four documents and the delivered companion.
        if (it->path().filename() != "metadata.json")
            continue;
        auto record = json::parse(test::read_file(it->path()));
        const fs::path file = it->path().parent_path() / record["filename"].get<std::string>();
        EXPECT_EQ(sha256_file_hex(file), digests[record["filename"]]);
        EXPECT_NE(record["original_path"], "Unknown");
        ++backed_up;
    }
    EXPECT_EQ(backed_up, 5);

    // One receipt per delivered file, its digest taken from the bytes that went out.
    const auto receipts = ReceiptBook(root() / "receipts").read();
    ASSERT_EQ(receipts.size(), 5u);
    std::set<std::string> receipted;
    for (const auto& receipt : receipts) {
        const Delivery& d = receipt.delivery;
        const std::string name = fs::path(d.relative_path).filename().string();
        SCOPED_TRACE(d.relative_path);
        receipted.insert(d.relative_path);
        EXPECT_EQ(d.sha256, digests[name]);
        EXPECT_EQ(d.size, sizes[name]);
        EXPECT_EQ(d.status, 200);
        // All the files fit into one batch that was answered at the first request, and both
        // numbers count from 1.
        EXPECT_EQ(d.batch, 1);
        EXPECT_EQ(d.request, 1);
        EXPECT_EQ(d.answer["success"], true);
        // The receipt also says where the file is kept now; hashing that file shows that the path
        // is real and the bytes are those sent.
        EXPECT_EQ(sha256_file_hex(fs::u8path(receipt.kept)), digests[name]) << receipt.kept;
        EXPECT_EQ(receipt.time.substr(0, 10), today);
    }
    // Paths are relative to the upload root and carry the cleaned name, so the former
    // retry1__d.pdf appears as ToVorsel/d.pdf. The refused companion has no receipt.
    EXPECT_EQ(receipted,
              (std::set<std::string>{"ToVorsel/a.pdf", "ToVorsel/a.pdf.dx_", "Distribution/b.txt",
                                     "ToVorsel/sub/c.pdf", "ToVorsel/d.pdf"}));
    EXPECT_TRUE(fs::exists(uploads("Distribution") / "retry1__b.txt.dx_"))
        << "the failed companion is requeued";
    EXPECT_FALSE(fs::exists(root() / "Unsupported Files"));
    std::string left;
    // The walk lists directories as well, so even an empty leftover subfolder fails the check.
    for (auto it = fs::recursive_directory_iterator(temp()); it != fs::end(it); ++it)
        left += it->path().string() + "\n";
    EXPECT_TRUE(left.empty()) << "nothing is left behind in the staging area:\n" << left;

    // Its partner is delivered now: the returned companion is dangling and is set aside.
    EXPECT_EQ(scheduler->manual_upload(), std::make_pair(0, 0));
    EXPECT_TRUE(fs::exists(root() / "Unsupported Files"));
}

TEST_F(UploadSchedulerTest, AFileThatKeepsFailingIsQuarantinedAfterThreeReturns) {
    server.reject("*report*", "Rejected by policy");
    drop(uploads() / "report.pdf", "report");
    // Failures 1 to 3 each return the file with the next marker, retry1__ to retry3__. A manual
    // cycle does not wait for files to age, so the returned file can be sent again at once.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        EXPECT_EQ(scheduler->manual_upload(), std::make_pair(0, 1));
        EXPECT_TRUE(fs::exists(uploads() / ("retry" + std::to_string(attempt) + "__report.pdf")))
            << attempt;
    }
    // The fourth failure finds the marker already at 3 and moves the file to quarantine. The
    // record keeps the count, the last reason and the path without a marker.
    EXPECT_EQ(scheduler->manual_upload(), std::make_pair(0, 1));
    const auto record = failed_record("report.pdf");
    ASSERT_FALSE(record.is_null());
    EXPECT_EQ(record["retry_count"], 3);
    EXPECT_EQ(record["reason"], "Rejected by policy");
    EXPECT_EQ(record["original_path"], (uploads() / "report.pdf").string());
    EXPECT_EQ(scheduler->failed_queue().count(), 1);

    // Sent back for one more attempt, it is quarantined again at its next failure.
    EXPECT_EQ(scheduler->retry_failed_uploads(), 1);
    // The file returns with marker 3 instead of a fresh start, which is why a single further
    // failure is enough to quarantine it again.
    EXPECT_TRUE(fs::exists(uploads() / "retry3__report.pdf"));
    EXPECT_EQ(scheduler->failed_queue().count(), 0);
    // The file's record and its own folder must go as well, not just the file.
    EXPECT_TRUE(fs::is_empty(root() / "System" / "Failed"));
    scheduler->manual_upload();
    EXPECT_EQ(scheduler->failed_queue().count(), 1);
}

TEST_F(UploadSchedulerTest, TheLongestNamesAreUploadedRequeuedAndSetAside) {
    // Names as long as a file system takes: the staging record, its temporary file, the retry
    // names and the per-file folders derived from them must all still fit.
    const std::string delivered = std::string(250, 'd') + ".pdf";
    // This name has 251 characters. The marker retry1__ adds 8, and 259 is over the usual limit of
    // 255, so the name has to be shortened when the file is requeued.
    const std::string refused = std::string(247, 'r') + ".pdf";
    const std::string unsupported(250, 'u');
    drop(uploads() / delivered, "delivered");
    drop(uploads() / refused, "refused");
    drop(uploads() / unsupported, "no extension");
    server.reject("r*", "Rejected by policy");

    // One delivered and one refused; the file without an extension is set aside and counts as
    // neither.
    EXPECT_EQ(scheduler->manual_upload(), std::make_pair(1, 1));
    ASSERT_EQ(server.received().size(), 1u);
    EXPECT_EQ(server.received()[0]["file_name"], delivered);
    auto where = files_by_digest();
    // Reads the map by reference, so the map must be rebuilt after each cycle or it shows old
    // places. The slash added to the folder keeps a sibling whose name merely starts the same from
    // matching.
    const auto in = [&](const std::string& content, const fs::path& tree) {
        const auto it = where.find(sha256_hex(content));
        return it != where.end() && it->second.string().starts_with(tree.string() + "/");
    };
    EXPECT_TRUE(in("delivered", root() / "backup"));
    EXPECT_TRUE(in("no extension", root() / "Unsupported Files"));

    for (int attempt = 1; attempt <= 3; ++attempt) {
        where = files_by_digest();
        ASSERT_TRUE(in("refused", uploads())) << attempt;
        // Found by content, because the shortened name is up to the pipeline. What must hold is
        // that the marker still reads as the right attempt and the extension survives.
        const std::string name = where.find(sha256_hex("refused"))->second.filename().string();
        EXPECT_EQ(retry_attempt(name), attempt);
        EXPECT_TRUE(name.ends_with(".pdf")) << name;
        EXPECT_LE(name.size(), 255u);
        // The upload before the loop produced attempt 1, and the passes for 1 and 2 produce the
        // next two. The last pass only checks, leaving the fourth failure to the call after the
        // loop.
        if (attempt < 3) {
            EXPECT_EQ(scheduler->manual_upload(), std::make_pair(0, 1));
        }
    }
    scheduler->manual_upload();
    EXPECT_EQ(scheduler->failed_queue().count(), 1);
    where = files_by_digest();
    EXPECT_TRUE(in("refused", root() / "System" / "Failed"));
    EXPECT_EQ(scheduler->retry_failed_uploads(), 1) << "sent back under a name that fits";
}

TEST_F(UploadSchedulerTest, AFileThatCannotBeStagedCountsAsFailedAndIsNamed) {
    const fs::path file = drop(uploads() / "sub" / "a.pdf", "a");
    // A file where its staging folder would go: staging cannot take it.
    test::write_file(temp() / "ToVorsel" / "sub", "in the way");
    // The file counts as failed but stays where it was dropped, without a retry marker.
    EXPECT_EQ(scheduler->manual_upload(), std::make_pair(0, 1));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_NE(console.str().find("Could not take " + file.string() + ": "), std::string::npos)
        << console.str();
}

TEST_F(UploadSchedulerTest, NamesTheServiceRefusesAreSetAsideAndSinkNoBatch) {
    drop(uploads() / "ok.pdf", "ok");
    drop(uploads() / "back\\slash.pdf", "backslash");
    drop(uploads() / "tab\tname.pdf", "tab");
    // A lone Latin-1 byte is not valid UTF-8. The dot after it also ends the hex escape in the
    // literal.
    drop(uploads() / "latin1-\xe9.pdf", "not UTF-8");
    // The three odd names are sorted out before the request is built, so ok.pdf goes through and
    // none of them counts as a failure.
    EXPECT_EQ(scheduler->manual_upload(), std::make_pair(1, 0));
    ASSERT_EQ(server.received().size(), 1u);
    EXPECT_EQ(server.received()[0]["file_name"], "ok.pdf");
    int set_aside = 0;
    for (auto it = fs::recursive_directory_iterator(root() / "Unsupported Files");
         it != fs::end(it); ++it) {
        if (it->path().filename() == "metadata.json") {
            EXPECT_EQ(json::parse(test::read_file(it->path()))["reason"], "unsupported_file_name");
            ++set_aside;
        }
    }
    EXPECT_EQ(set_aside, 3);
}

TEST_F(UploadSchedulerTest, OrphanRecovery) {
    auto recent = staged("ToVorsel/recent.pdf");
    test::age_file(recent, 30);  // newer than the scheduler's start minus 60 s
    // Has no staging record, so its way back is worked out from its place in the staging area:
    // ToVorsel/stranded.pdf returns to the ToVorsel upload folder.
    auto stranded = staged("ToVorsel/stranded.pdf");
    test::age_file(stranded, 2 * 3600);
    auto ancient = staged("Scans/ancient.pdf");
    // The file time says two hours, the record below says eleven days. The file is expected to be
    // treated as older than ten days, so the record's staging time decides.
    test::age_file(ancient, 2 * 3600);
    const auto eleven_days_ago = std::chrono::system_clock::now() - std::chrono::hours(24 * 11);
    test::write_file(ancient.string() + ".metadata",
                     R"({"original_path": ")" + (uploads("Scans") / "ancient.pdf").string() +
                         R"(", "staged_at": ")" +
                         format_local(eleven_days_ago, "%Y-%m-%d %H:%M:%S") + R"(.123456"})");

    fs::create_directories(uploads("Scans"));  // the folder its record names still exists

    scheduler->recover_orphaned_temp_files();
    EXPECT_TRUE(fs::exists(recent));
    EXPECT_TRUE(fs::exists(uploads() / "stranded.pdf"))
        << "an interrupted run costs no attempt: no retry marker";
    const auto record = failed_record("ancient.pdf");
    ASSERT_FALSE(record.is_null());
    EXPECT_EQ(record["reason"], "File older than 10 days (skipped upload)");
    EXPECT_EQ(record["original_path"], (uploads("Scans") / "ancient.pdf").string());
}

TEST_F(UploadSchedulerTest, FilesLeftStagedByAnInterruptedRunAreSentAtOnce) {
    for (const std::string name : {"fresh.pdf", "second.pdf"})
        left_staged(name);
    // Both files are too recent to count as stranded, so recovery leaves them in the staging area
    // for the next cycle.
    scheduler->recover_orphaned_temp_files();
    EXPECT_EQ(scheduler->get_status().pending_files, 2) << "the start-up summary counts them";
    EXPECT_EQ(scheduler->run_upload_cycle(false), std::make_pair(2, 0))
        << "a timed cycle takes them up without another minute of ageing";
    EXPECT_EQ(server.received().size(), 2u);
    EXPECT_EQ(scheduler->get_status().pending_files, 0);
}

TEST_F(UploadSchedulerTest, StoppingNeverWaitsForACycleInsideARequest) {
    bool overrun = false;
    make_scheduler({.on_stop_overrun = [&] { overrun = true; }});
    scheduler->start();
    // Destroying the scheduler is what stops it, so this is the call under test.
    scheduler.reset();
    EXPECT_FALSE(overrun) << "an idle scheduler stops within the bound";

    make_scheduler({.on_stop_overrun = [&] { overrun = true; }});
    // Left staged at start, the file makes the first timed cycle due at once; its request
    // is answered only after the bound.
    left_staged("slow.pdf");
    // Three seconds is longer than the scheduler is willing to wait when it stops, so the request
    // is still open when the bound runs out.
    server.script("upload", json::array({{{"delay_ms", 3000}}}));
    scheduler->start();
    const auto uploading = [&] {
        // Looks at the raw requests, not at the accepted files, since the upload must be noticed
        // while its answer is still held back.
        for (const auto& r : server.requests()) {
            if (r["path"].get<std::string>().ends_with("/api/upload/multiple"))
                return true;
        }
        return false;
    };
    // Polls for up to 500 x 10 ms, or 5 s. If no request were under way, the stop would finish in
    // time and prove nothing, hence the assertion that follows.
    for (int i = 0; i < 500 && !uploading(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(uploading());
    scheduler.reset();
    EXPECT_TRUE(overrun) << "the stop gave up waiting for the request";
}

TEST_F(UploadSchedulerTest, ATimedCycleTellsTheConsoleWhenTheServiceEndedTheSignIn) {
    const std::string line = "sign in again with 'vorsel-quibex --sign-in <e-mail address>'";
    drop(uploads() / "a.pdf", "a");
    // Refused at validation, then (with a token the validation accepts) at the upload.
    config.store->set_token("forgotten-token");
    // The server never issued this token, so the cycle ends at validation and the file is not
    // counted.
    EXPECT_EQ(scheduler->run_upload_cycle(false), std::make_pair(0, 0));
    EXPECT_NE(console.str().find(line), std::string::npos) << console.str();
    // Emptied so that the next check sees only what the second cycle prints.
    console.str("");
    scheduler->run_upload_cycle(false);
    EXPECT_EQ(console.str(), "") << "said once; signed out, timed cycles are quiet";

    config.store->set_token(server.create_token());
    server.script("upload", json::array({{{"status", 401}}}));
    // This time validation passes and the refusal comes with the upload itself, so the file counts
    // as failed and the hint is printed again.
    EXPECT_EQ(scheduler->run_upload_cycle(false), std::make_pair(0, 1));
    EXPECT_NE(console.str().find(line), std::string::npos) << console.str();
}

TEST_F(UploadSchedulerTest, RecoveryNeverTakesAFileAnotherCycleIsUploading) {
    drop(uploads() / "slow.pdf", "slow");
    server.script("upload", json::array({{{"delay_ms", 1500}}}));
    // Written by the cycle's thread and read only after the join, so it needs no lock.
    std::pair<int, int> result;
    std::thread cycle([&] { result = scheduler->manual_upload(); });
    // Wait until the file sits in the staging area, then let recovery run beside the upload.
    for (int i = 0; i < 200 && !fs::exists(temp() / "ToVorsel" / "slow.pdf"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    scheduler->recover_orphaned_temp_files();
    cycle.join();
    EXPECT_EQ(result, std::make_pair(1, 0));
    EXPECT_FALSE(fs::exists(uploads() / "retry1__slow.pdf"));
    // Exactly one upload: recovery neither sent the file back nor caused it to be sent twice.
    EXPECT_EQ(server.received().size(), 1u);
}

TEST_F(UploadSchedulerTest, SignedOutOrUnreachableCyclesLeaveFilesAlone) {
    drop(uploads() / "wait.pdf", "wait");
    config.store->set_token("");
    EXPECT_EQ(scheduler->run_upload_cycle(), std::make_pair(0, 0));
    // Port 1 on the local machine, where a connection is expected to fail.
    config.store->set(key::upload_url, "http://127.0.0.1:1/uploadservicetest");
    // The token must not be empty, or the cycle would end as signed out before it tried the
    // connection.
    config.store->set_token("t");
    EXPECT_EQ(scheduler->run_upload_cycle(), std::make_pair(0, 0));
    EXPECT_TRUE(fs::exists(uploads() / "wait.pdf"));
    // A cycle that ends this early writes no metrics at all, not even zeros.
    EXPECT_FALSE(fs::exists(root() / "System" / "metrics.json"));
}

TEST_F(UploadSchedulerTest, ASignInByAnotherProcessIsPickedUpByTheReloadHook) {
    drop(uploads() / "later.pdf", "later");
    config.store->set_token("");
    // Saved so that the files on disk also say signed out before the other store is opened on
    // them.
    config.store->save_config();
    // Reloads only while no token is held, so a signed-in scheduler does not read the files again
    // before each check. The lambda keeps its own shared pointer to the store.
    make_scheduler({.before_auth_check = [store = config.store] {
        if (store->token().empty())
            store->load_config();
    }});
    EXPECT_EQ(scheduler->run_upload_cycle(), std::make_pair(0, 0));

    // Another process (a second store on the same files and protected storage) signs in.
    ConfigOptions other;
    other.platform_manager = config.platform;
    other.token_store = config.tokens;
    other.config_file = tmp.path() / "cfg" / "core" / "config.ini";
    other.packaged = true;
    // Reports each environment variable as unset, so the settings of the machine running the test
    // cannot leak in.
    other.getenv = [](const std::string&) { return std::nullopt; };
    ConfigStore sign_in_process(other);
    sign_in_process.set_token(server.create_token());
    sign_in_process.save_config();

    // The first store still holds its empty token in memory; the hook reloads it at the start of
    // this cycle, and the waiting file is sent.
    EXPECT_EQ(scheduler->run_upload_cycle(), std::make_pair(1, 0));
}

TEST_F(UploadSchedulerTest, UploadRootNamedFtps) {
    const fs::path ftps = tmp.path() / "site" / "FTPS";
    config.store->set(key::base_dir, ftps.string());
    make_scheduler();
    // With a base folder named FTPS the upload folders lie beside it, in Upload Folders, while
    // System and backup are still created inside it.
    drop(tmp.path() / "site" / "Upload Folders" / "ToVorsel" / "x.pdf", "x");
    EXPECT_EQ(scheduler->run_upload_cycle(), std::make_pair(1, 0));
    EXPECT_TRUE(fs::exists(ftps / "System" / "metrics.json"));
    EXPECT_TRUE(fs::is_directory(ftps / "backup"));
}

TEST_F(UploadSchedulerTest, TimerSwitchAndJobs) {
    scheduler->start();
    EXPECT_EQ(scheduler->job_names(), (std::vector<std::string>{"upload", "update-check"}));
    EXPECT_FALSE(scheduler->get_timing_info().next_upload_time.empty());
    // Switching the schedule off removes only the upload job and clears the next upload time; the
    // update check keeps running.
    scheduler->set_schedule_enabled(false);
    EXPECT_EQ(scheduler->job_names(), (std::vector<std::string>{"update-check"}));
    EXPECT_TRUE(scheduler->get_timing_info().next_upload_time.empty());
    // The choice is written to the store as well, as the word False with a capital letter.
    EXPECT_EQ(config.store->get(key::schedule_enabled, ""), "False");
    scheduler->set_schedule_enabled(true);
    EXPECT_EQ(scheduler->job_names().size(), 2u);
    scheduler->stop();
    // Stopping removes all jobs, including the update check that the switch leaves alone.
    EXPECT_TRUE(scheduler->job_names().empty());
}

}  // namespace
}  // namespace quibex
