#include <gtest/gtest.h>

#include "auth/sign_in_flow.h"
#include "child_process.h"
#include "devserver.h"
#include "test_config.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::DevServer;

// Virtual time: every wait returns at once and moves the clock on; a hook sees each wait.
class VirtualWaiter final : public Waiter {
  public:
    std::chrono::steady_clock::time_point now() const override { return now_; }
    bool wait_for(std::chrono::milliseconds duration) override {
        waits.push_back(duration);
        now_ += duration;
        if (on_wait)
            on_wait(waits.size());
        return !interrupt_after || waits.size() < *interrupt_after;
    }
    std::vector<std::chrono::milliseconds> waits;
    std::function<void(std::size_t)> on_wait;
    std::optional<std::size_t> interrupt_after;

  private:
    std::chrono::steady_clock::time_point now_{};
};

class SignInFlowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        config = test::make_test_config(tmp.path(),
                                        "[SETTINGS]\nupload_url = " + server.base_url() + "\n");
        auth = std::make_unique<AuthApp>(config.store, make_service_client(config.store));
    }
    std::vector<std::string> statuses;
    SignInFlow::StatusSink sink() {
        return [this](const std::string& kind, const std::string& key) {
            statuses.push_back(kind + ":" + key);
        };
    }
    test::TempDir tmp;
    DevServer server;
    test::TestConfig config;
    std::unique_ptr<AuthApp> auth;
    VirtualWaiter waiter;
};

TEST_F(SignInFlowTest, PollsUntilTheLinkIsOpenedWithTheDocumentedDelays) {
    SignInFlow flow(*auth, waiter);
    const auto started = flow.start("me@example.org");
    ASSERT_TRUE(started.success);
    // Pending, then a rate limit, then a network hiccup, then pending again, then approved.
    server.script("token",
                  nlohmann::json::array({{{"status", 429}}, {{"status", 503}, {"body", ""}}}));
    waiter.on_wait = [&](std::size_t n) {
        if (n == 4)
            server.approve(*started.activation_id);
    };
    EXPECT_EQ(flow.poll(*started.activation_id, "me@example.org", sink()), SignInOutcome::Saved);
    EXPECT_EQ(waiter.waits, (std::vector<std::chrono::milliseconds>{500ms, 4s, 3s, 5s}));
    // The plain service error in between is only logged and leaves the warning standing.
    EXPECT_EQ(statuses, (std::vector<std::string>{"warn:status_slow", "wait:status_waiting"}));
    EXPECT_FALSE(config.tokens->token().empty());
}

TEST_F(SignInFlowTest, GivesUpAfter125SecondsOrWhenInterrupted) {
    SignInFlow flow(*auth, waiter);
    const auto started = flow.start("me@example.org");
    ASSERT_TRUE(started.success);
    EXPECT_EQ(flow.poll(*started.activation_id, "me@example.org", sink()), SignInOutcome::TimedOut);
    std::chrono::milliseconds total{0};
    for (auto w : waiter.waits)
        total += w;
    EXPECT_GT(total, 125s);
    EXPECT_LE(total, 130s);

    VirtualWaiter interrupted;
    interrupted.interrupt_after = 2;
    SignInFlow second(*auth, interrupted);
    EXPECT_EQ(second.poll(*started.activation_id, "me@example.org", sink()),
              SignInOutcome::Interrupted);
    EXPECT_TRUE(config.tokens->token().empty());
}

TEST(SignInErrorKeys, MapFailedStarts) {
    struct Case {
        std::optional<std::string> error;
        std::optional<std::string> key;
    };
    const Case cases[] = {
        {"auth_error_network", "err_network"},
        {"Too many attempts. Please wait and try again.", "err_rate_limit"},
        {"HTTP 429", "err_rate_limit"},
        {std::nullopt, "err_generic"},
        {"Authentication Failed", "err_generic"},
        {"invalid response", "err_generic"},
        {"Unknown address", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SignInFlow::error_key_for(c.error), c.key) << c.error.value_or("-");
}

// The terminal modes of the real executable, in a private HOME.
class TerminalAuthTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A build-tree binary is a development run: it reads config_dev.ini beside --config.
        test::write_file(core() / "config_dev.ini",
                         "[SETTINGS]\nupload_url = " + server.base_url() + "\n");
        test::write_file(core() / "config.ini", "");
    }
    fs::path core() const { return tmp.path() / "core"; }
    fs::path user_dir() const { return tmp.path() / "xdg" / "Vorsel Quibex"; }
    test::CommandResult run(std::vector<std::string> args) {
        args.insert(args.begin(), QUIBEX_EXE);
        args.push_back("--config");
        args.push_back((core() / "config.ini").string());
        return test::run_command(
            args, {"HOME=" + tmp.path().string(),
                   "XDG_CONFIG_HOME=" + (tmp.path() / "xdg").string(), "QUIBEX_TOKEN_STORE=file"});
    }
    test::TempDir tmp;
    static DevServer::Options auto_approve() {
        DevServer::Options options;
        options.auto_approve = true;
        return options;
    }
    DevServer server{auto_approve()};
};

TEST_F(TerminalAuthTest, SignInThenSignOut) {
    auto in = run({"--sign-in", "  new.user@example.org "});
    ASSERT_EQ(in.exit_code, 0) << in.output;
    EXPECT_NE(in.output.find("new.user@example.org"), std::string::npos);
    EXPECT_NE(in.output.find("\nTOKEN-SAVED\n"), std::string::npos) << in.output;
    const std::string token = test::read_file(user_dir() / "token");
    EXPECT_FALSE(token.empty());
    EXPECT_EQ(test::read_file(user_dir() / "user.ini").find(token), std::string::npos);
    EXPECT_NE(test::read_file(user_dir() / "user.ini").find("email = new.user@example.org"),
              std::string::npos);

    auto out = run({"--sign-out"});
    EXPECT_EQ(out.exit_code, 0) << out.output;
    EXPECT_NE(out.output.find("[session] deactivated OK"), std::string::npos) << out.output;
    EXPECT_FALSE(fs::exists(user_dir() / "token"));

    auto again = run({"--sign-out"});
    EXPECT_EQ(again.exit_code, 0) << "no token: nothing to sign out, and nothing failed";
    EXPECT_NE(again.output.find("Nobody is signed in on this device."), std::string::npos)
        << again.output;
}

TEST_F(TerminalAuthTest, BadAddressesAreRefusedBeforeAnyRequest) {
    for (const char* address :
         {"", "   ", "no-at-sign", "two@@example.org", "a@b", "a b@example.org"}) {
        auto result = run({"--sign-in", address});
        EXPECT_EQ(result.exit_code, 2) << address;
    }
    auto missing = test::run_command({QUIBEX_EXE, "--sign-in"}, {"HOME=" + tmp.path().string()});
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(TerminalAuthTest, FailedDeactivationKeepsTheToken) {
    ASSERT_EQ(run({"--sign-in", "x@example.org"}).exit_code, 0);
    server.script("deactivate", nlohmann::json::array({{{"status", 500}}}));
    auto out = run({"--sign-out"});
    EXPECT_EQ(out.exit_code, 2);
    EXPECT_TRUE(fs::exists(user_dir() / "token"));
}

}  // namespace
}  // namespace quibex
