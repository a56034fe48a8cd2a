// A run killed after some of its batches were acknowledged: the next run sends none of those
// again, and the interruption costs no file an attempt.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "child_process.h"
#include "common/sha256.h"
#include "devserver.h"
#include "matrix_run.h"
#include "temp_dir.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

class InterruptedRun : public ::testing::Test {
  protected:
    void SetUp() override {
        // A build-tree binary is a development run: it reads config_dev.ini beside --config.
        test::write_file(tmp / "core" / "config_dev.ini",
                         "[AUTH]\nbatch_size = 2\n[DIRECTORIES]\nbase_dir = " + root().string() +
                             "\n[SETTINGS]\nupload_url = " + server.base_url() + "\n");
        test::write_file(tmp / "core" / "config.ini", "");
        // The batch size is a per-user setting: user.ini would lay its default over the one
        // above.
        test::write_file(tmp / "xdg" / "Vorsel Quibex" / "user.ini", "[AUTH]\nbatch_size = 2\n");
        const fs::path token = tmp / "xdg" / "Vorsel Quibex" / "token";
        test::write_file(token, server.create_token());
        fs::permissions(token, fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::replace);
    }

    fs::path root() const { return tmp.path() / "root"; }
    std::vector<std::string> environment() const {
        return {"HOME=" + tmp.path().string(), "XDG_CONFIG_HOME=" + (tmp / "xdg").string(),
                "QUIBEX_TOKEN_STORE=file"};
    }
    std::vector<std::string> upload_now() const {
        return {QUIBEX_EXE, "--upload-now", "--config", (tmp / "core" / "config.ini").string()};
    }
    int upload_requests() {
        int n = 0;
        for (const auto& r : server.requests())
            n += r["path"].get<std::string>().ends_with("/api/upload/multiple") ? 1 : 0;
        return n;
    }
    // Starts a manual run and kills it once the service has seen `requests` upload requests.
    void kill_upload_now_after(int requests) {
        std::vector<std::string> argv = {"env"};
        for (const auto& e : environment())
            argv.push_back(e);
        for (const auto& a : upload_now())
            argv.push_back(a);
        test::ChildProcess client(argv);
        for (int i = 0; i < 1000 && upload_requests() < requests; ++i)
            std::this_thread::sleep_for(20ms);
        ASSERT_EQ(upload_requests(), requests) << server.log();
        client.kill_and_wait();
    }
    void remember_received() {
        for (const auto& r : server.received())
            received.push_back(r["sha256"]);
    }

    test::TempDir tmp;
    test::DevServer server;
    std::vector<std::string> received;
};

TEST_F(InterruptedRun, AcknowledgedBatchesAreNeverSentAgain) {
    std::map<std::string, std::string> dropped;  // digest -> name
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf", "d.pdf", "e.pdf", "f.pdf"}) {
        const fs::path path = root() / "Upload Folders" / "ToVorsel" / name;
        test::write_file(path, std::string("content of ") + name);
        test::age_file(path, 7200);
        dropped[sha256_file_hex(path)] = name;
    }
    // Batches {a, b} and {c, d} are acknowledged; the third request hangs until the kill.
    server.script("upload",
                  json::array({{{"status", 200}}, {{"status", 200}}, {{"stall_ms", 120000}}}));
    kill_upload_now_after(3);
    ASSERT_FALSE(HasFatalFailure());
    remember_received();
    ASSERT_EQ(received.size(), 4u);
    // Killed mid-run: whatever reached the backup tree has its receipt already on disk.
    test::expect_receipts_for_backups(test::take_census({root(), root() / "backup"}),
                                      root() / "receipts");
    // The stalled request is dropped, so it stores nothing later.
    server.stop();
    server.restart();

    const auto next = test::run_command(upload_now(), environment());
    EXPECT_EQ(next.exit_code, 0) << next.output;
    remember_received();

    std::map<std::string, int> times;
    for (const auto& digest : received)
        ++times[digest];
    for (const auto& [digest, name] : dropped)
        EXPECT_EQ(times[digest], 1) << name << " received " << times[digest] << " times";
    std::map<std::string, std::string> backed_up;  // digest -> name in the backup tree
    for (auto it = fs::recursive_directory_iterator(root()); it != fs::end(it); ++it) {
        if (!it->is_regular_file())
            continue;
        const std::string digest = sha256_file_hex(it->path());
        if (dropped.count(digest) == 0)
            continue;
        EXPECT_EQ(it->path().lexically_relative(root()).begin()->string(), "backup") << it->path();
        backed_up[digest] = it->path().filename().string();
    }
    for (const auto& [digest, name] : dropped)
        EXPECT_EQ(backed_up[digest], name) << "backed up once, under its own name";
    test::expect_receipts_for_backups(test::take_census({root(), root() / "backup"}),
                                      root() / "receipts");
}

TEST_F(InterruptedRun, AFileJustDroppedAndStagedIsSentByTheNextRunAtOnce) {
    // Not aged: a manual run stages it at once, and the kill leaves it in the staging area.
    test::write_file(root() / "Upload Folders" / "ToVorsel" / "fresh.pdf", "fresh");
    server.script("upload", json::array({{{"stall_ms", 120000}}}));
    kill_upload_now_after(1);
    ASSERT_FALSE(HasFatalFailure());
    server.stop();
    server.restart();

    const auto next = test::run_command(upload_now(), environment());
    EXPECT_EQ(next.exit_code, 0) << next.output;
    EXPECT_NE(next.output.find("Upload successful - 1 files"), std::string::npos) << next.output;
    remember_received();
    EXPECT_EQ(received.size(), 1u);
}

}  // namespace
}  // namespace quibex
