// Secret canaries: the real executable signs in with a canary token through a canary
// activation identifier, uploads, validates, fails in the usual ways and signs out. Afterwards
// no file it wrote (logs, user.ini, records, metrics, temporary files) and nothing it printed
// holds either canary. Only the protected token storage may hold the token, while signed in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "child_process.h"
#include "devserver.h"
#include "temp_dir.h"

extern char** environ;

namespace quibex {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

const std::string kCanaryToken = "5ec7e75ecanary70ken00c0ffee2b8d4f6a1c3e5b7d9f0a2c4e6b8d1f3a5c7e9";
const std::string kCanaryGuid = "ca7a11e5-6a1d-4c0d-9e5f-canaryguid01";
// Distinctive pieces, so that a shortened or split copy is found as well.
const std::vector<std::string> kNeedles = {kCanaryToken, "canary70ken", kCanaryToken.substr(40),
                                           kCanaryGuid, "canaryguid"};

class SecretCanaries : public ::testing::Test {
  protected:
    void SetUp() override {
        // A build-tree binary is a development run: it reads config_dev.ini beside --config.
        test::write_file(tmp / "core" / "config_dev.ini",
                         "[DIRECTORIES]\nbase_dir = " + root().string() +
                             "\n[SETTINGS]\nupload_url = " + server.base_url() + "\n");
        test::write_file(tmp / "core" / "config.ini", "");
        fs::create_directories(tmp / "tmp");
    }

    fs::path root() const { return tmp.path() / "root"; }
    fs::path user_dir() const { return tmp.path() / "xdg" / "Vorsel Quibex"; }
    fs::path token_file() const { return user_dir() / "token"; }

    std::vector<std::string> environment() const {
        return {"HOME=" + tmp.path().string(), "XDG_CONFIG_HOME=" + (tmp / "xdg").string(),
                "TMPDIR=" + (tmp / "tmp").string(), "QUIBEX_TOKEN_STORE=file"};
    }

    std::vector<std::string> command(std::vector<std::string> args) const {
        args.insert(args.begin(), QUIBEX_EXE);
        args.push_back("--config");
        args.push_back((tmp / "core" / "config.ini").string());
        return args;
    }

    test::CommandResult run(const std::vector<std::string>& args) {
        auto result = test::run_command(command(args), environment());
        printed += result.output;
        return result;
    }

    // The service knows the canary token and hands out the canaries on the next sign-in.
    void sign_in(const std::string& token = kCanaryToken) {
        server.control("POST", "tokens", {{"token", token}, {"email", kEmail}});
        server.script(
            "initiate",
            json::array(
                {{{"body", json{{"activationGuid", kCanaryGuid}, {"message", "sent"}}.dump()}}}));
        server.script("token",
                      json::array({{{"body", json{{"token", token}, {"email", kEmail}}.dump()}}}));
        const auto in = run({"--sign-in", kEmail});
        ASSERT_EQ(in.exit_code, 0) << in.output << server.log();
        ASSERT_NE(in.output.find("TOKEN-SAVED"), std::string::npos) << in.output;
        ASSERT_EQ(test::read_file(token_file()), token);
        struct stat st {};
        ASSERT_EQ(::stat(token_file().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "the token file is the user's alone";
    }

    void drop(const std::string& name) {
        test::write_file(root() / "Upload Folders" / "ToVorsel" / name, "content of " + name);
    }

    // The headless client from start to SIGTERM (it signs the session out on the way).
    void run_headless_until_started() {
        const fs::path out = tmp / "headless.out";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        std::vector<std::string> env_strings;
        for (char** e = environ; *e != nullptr; ++e)
            env_strings.emplace_back(*e);
        for (const auto& extra : environment())
            env_strings.push_back(extra);
        auto argv_strings = command({"--headless"});
        std::vector<char*> argv;
        for (auto& a : argv_strings)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& e : env_strings)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        bool started = false;
        for (int i = 0; i < 1000 && !started; ++i) {
            std::this_thread::sleep_for(20ms);
            std::error_code ec;
            started = fs::exists(out, ec) &&
                      test::read_file(out).find("Press Ctrl-C to stop") != std::string::npos;
        }
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        printed += test::read_file(out);
        EXPECT_TRUE(started) << test::read_file(out);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    // Every file left anywhere in the private HOME, config, upload root and TMPDIR, and all
    // that was printed, is free of the needles. Returns the files scanned.
    std::vector<std::string> expect_no_canary(const std::vector<std::string>& needles) {
        std::vector<std::string> scanned;
        for (auto it = fs::recursive_directory_iterator(tmp.path()); it != fs::end(it); ++it) {
            const std::string path = it->path().string();
            for (const auto& needle : needles)
                EXPECT_EQ(path.find(needle), std::string::npos) << "a file name holds a canary";
            if (!it->is_regular_file())
                continue;
            const std::string content = test::read_file(it->path());
            for (const auto& needle : needles) {
                EXPECT_EQ(content.find(needle), std::string::npos)
                    << it->path().lexically_relative(tmp.path()) << " holds \"" << needle << "\"";
            }
            scanned.push_back(it->path().lexically_relative(tmp.path()).string());
        }
        for (const auto& needle : needles)
            EXPECT_EQ(printed.find(needle), std::string::npos) << "printed: \"" << needle << "\"";
        return scanned;
    }

    test::TempDir tmp;
    test::DevServer server;
    std::string printed;
    static constexpr const char* kEmail = "canary@example.org";
};

TEST_F(SecretCanaries, NeverLeaveTheProtectedTokenStorage) {
    sign_in();

    // Uploads: a normal one; a refused batch that is requeued; a reset mid-body that is retried.
    drop("first.pdf");
    EXPECT_EQ(run({"--upload-now"}).exit_code, 0);
    drop("second.pdf");
    server.script("upload", json::array({{{"status", 413}}}));
    EXPECT_EQ(run({"--upload-now"}).exit_code, 1);
    server.script("upload", json::array({{{"reset_after_bytes", 100}}}));
    EXPECT_EQ(run({"--upload-now"}).exit_code, 0);

    // Validation failing on the service's side, then the token refused in mid-upload.
    // (The start-up check of the process and the check of the upload each get one.)
    server.script("validate", json::array({{{"status", 500}}, {{"status", 500}}}));
    EXPECT_EQ(run({"--upload-now"}).exit_code, 2);
    drop("third.pdf");
    server.script("upload", json::array({{{"status", 401}}}));
    EXPECT_EQ(run({"--upload-now"}).exit_code, 1);
    EXPECT_FALSE(fs::exists(token_file())) << "a refused token is cleared";

    // Signed in again: a start and stop of the headless client, which signs out at exit; the
    // token is then unknown to the service, and the next validation refuses and clears it.
    sign_in();
    run_headless_until_started();
    EXPECT_EQ(run({"--upload-now"}).exit_code, 2);
    EXPECT_FALSE(fs::exists(token_file()));

    // Sign-out failing once, then succeeding; then a service that is gone.
    sign_in();
    server.script("deactivate", json::array({{{"status", 500}}}));
    EXPECT_EQ(run({"--sign-out"}).exit_code, 2);
    EXPECT_EQ(run({"--sign-out"}).exit_code, 0);
    EXPECT_FALSE(fs::exists(token_file()));
    sign_in();
    server.stop();
    EXPECT_EQ(run({"--upload-now"}).exit_code, 2);
    EXPECT_EQ(run({"--sign-out"}).exit_code, 2);
    fs::remove(token_file());

    const auto scanned = expect_no_canary(kNeedles);

    // The scan saw what it is meant to see.
    auto saw = [&](const std::string& part) {
        return std::any_of(scanned.begin(), scanned.end(),
                           [&](const std::string& s) { return s.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(saw("logs/quibex-")) << "the daily log";
    EXPECT_TRUE(saw("user.ini"));
    EXPECT_TRUE(saw("System/metrics.json"));
    EXPECT_TRUE(saw("metadata.json")) << "backup records";
}

// URL-encoded tokens hold "%" signs, which the configuration must neither interpolate nor
// quote in an error.
TEST_F(SecretCanaries, UrlEncodedTokenWorksAndStaysUnprinted) {
    // No "%" followed by two hex digits: the devserver's HTTP library decodes those in headers.
    const std::string token = "5ec7e75e%percent-canary%(t0ken)s%";
    sign_in(token);
    drop("first.pdf");
    EXPECT_EQ(run({"--upload-now"}).exit_code, 0) << printed;
    EXPECT_EQ(server.received().size(), 1u);
    EXPECT_EQ(run({"--sign-out"}).exit_code, 0) << printed;
    expect_no_canary({token, "percent-canary"});
}

}  // namespace
}  // namespace quibex
