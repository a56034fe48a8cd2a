/*
 * Drives AuthWindowApi through the calls a page or window would make and checks the scripts sent
 * to the view, the output stream, the exit code, the stored token and the requests the DevServer
 * saw. Time is virtual: VirtualWaiter runs the on_wait hook with the elapsed time, and tests use
 * it to approve a link, resend or change the address in the middle of polling. By default
 * background tasks run inside the call that starts them, so on_wait has to be set before
 * submit_email(), which returns once polling is over. The test with real threads must join them
 * before it reads the results.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "config/config_store.h"
#include "devserver.h"
#include "log_capture.h"
#include "test_config.h"
#include "ui/auth/auth_window_api.h"
#include "ui/auth/page_script.h"
#include "virtual_waiter.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using json = nlohmann::json;
using test::DevServer;
using test::VirtualWaiter;
using ::testing::ElementsAre;

// Records what the program tells the window, as the script texts the web page would get.
class RecordingView final : public AuthView {
  public:
    // Keeps a reference to the clock, which therefore has to outlive the view.
    explicit RecordingView(const VirtualWaiter& clock) : clock_(clock) {}
    // The script and its virtual time are added under one lock, so entry i of times() belongs to
    // entry i of scripts(), even when calls come from several threads.
    void call(const std::string& method, const std::vector<nlohmann::ordered_json>& args) override {
        std::lock_guard lock(mutex_);
        scripts_.push_back(page_script(method, args));
        times_.push_back(clock_.elapsed());
    }
    void resize(int width, int height) override {
        std::lock_guard lock(mutex_);
        sizes_.emplace_back(width, height);
    }
    void center() override { ++centred; }
    void destroy() override { ++destroyed; }

    // Returns a copy made under the lock, so a caller can go through it while another thread
    // records more.
    std::vector<std::string> scripts() const {
        std::lock_guard lock(mutex_);
        return scripts_;
    }
    std::vector<std::chrono::milliseconds> times() const {
        std::lock_guard lock(mutex_);
        return times_;
    }
    std::vector<std::pair<int, int>> sizes() const {
        std::lock_guard lock(mutex_);
        return sizes_;
    }
    // Atomic because center() and destroy() count without taking mutex_.
    std::atomic<int> centred{0};
    std::atomic<int> destroyed{0};

  private:
    const VirtualWaiter& clock_;
    // Mutable so that the const accessors can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> scripts_;
    std::vector<std::chrono::milliseconds> times_;
    std::vector<std::pair<int, int>> sizes_;
};

// Expected texts come from the same page_script() the recorder uses, so comparisons are about the
// method and its arguments, not about how the script is spelled.
std::string script(const std::string& method, std::vector<nlohmann::ordered_json> args = {}) {
    return page_script(method, args);
}

class AuthWindowApiTest : public ::testing::Test {
  protected:
    void SetUp() override { configure(); }
    // Also called by a test that first writes a locale file, so that the configuration is rebuilt
    // with the file in place.
    void configure() {
        config = test::make_test_config(tmp.path(),
                                        "[SETTINGS]\nupload_url = " + server.base_url() + "\n");
    }
    // Background work runs inline unless a test asks for real threads.
    std::shared_ptr<AuthWindowApi> make_api(const std::string& mode = "signin",
                                            bool real_threads = false) {
        AuthWindowApi::Options options;
        options.mode = mode;
        options.config = config.store;
        options.waiter = waiter;
        options.out = &out;
        options.platform = "windows";
        // The resize results expected of ready() are worked out from this requested size.
        options.requested_width = 456;
        options.requested_height = 619;
        if (real_threads) {
            options.spawn = [this](const std::string&, std::function<void()> task) {
                // Locked because a task may be started from a thread other than the one running
                // the test.
                std::lock_guard lock(threads_mutex);
                threads.emplace_back(std::move(task));
            };
        } else {
            // The caller gets control back after the whole task, polling included, has finished.
            options.spawn = [](const std::string&, std::function<void()> task) { task(); };
        }
        auto api = std::make_shared<AuthWindowApi>(options);
        // The view is passed by pointer and stays owned by the fixture; a test can attach its own
        // view afterwards to record separately.
        api->attach(&view);
        return api;
    }
    // The mutex is held during the joins, so a task being joined must not start another one
    // through options.spawn: it would wait for this same mutex. Clearing the list lets TearDown()
    // call this again after a test has joined its threads itself.
    void join_threads() {
        std::lock_guard lock(threads_mutex);
        for (auto& t : threads)
            t.join();
        threads.clear();
    }
    // Runs even when an assertion has ended the test early; destroying a std::thread that is still
    // joinable would terminate the program.
    void TearDown() override { join_threads(); }
    // The guid of the only activation requested so far.
    std::string only_activation() {
        // Gives an empty string for no activation and also for more than one, so a non-empty
        // result proves there was exactly one.
        const auto list = server.activations();
        return list.size() == 1 ? list[0]["guid"].get<std::string>() : "";
    }
    // Searches the whole dumped request rather than a single field of it.
    std::size_t token_polls() {
        std::size_t n = 0;
        for (const auto& r : server.requests())
            if (r.dump().find("/api/auth/token") != std::string::npos)
                ++n;
        return n;
    }

    test::TempDir tmp;
    DevServer server;
    test::TestConfig config;
    // Declared before view, which is initialised with a reference to it.
    std::shared_ptr<VirtualWaiter> waiter = std::make_shared<VirtualWaiter>();
    RecordingView view{*waiter};
    std::ostringstream out;
    std::mutex threads_mutex;
    std::vector<std::thread> threads;
};

TEST_F(AuthWindowApiTest, ReadyCorrectsTheWindowSizeOnlyWhenTheViewportIsOffByMoreThanAPixel) {
    struct Case {
        json width, height;
        std::vector<std::pair<int, int>> resized;
    };
    // The page is meant to get 440 x 580. A viewport that misses this has the difference added to
    // the requested window size: for 430 x 560 that is 456 + 10 = 466 and 619 + 20 = 639. Rounding
    // 430.9 and 560.7 up would give 465 x 638 instead. One pixel off, null and zero cause no
    // resize.
    const std::vector<Case> cases = {
        {440, 580, {}},
        {439, 581, {}},
        {nullptr, nullptr, {}},
        {0, 0, {}},
        {430, 560, {{466, 639}}},
        {430.9, 560.7, {{466, 639}}},  // fractions are cut off, not rounded
        {"wide", 560, {}},             // not a number: logged and skipped
    };
    for (const auto& c : cases) {
        // A new view per case, attached in place of the fixture's, so that sizes and counts start
        // from nothing.
        RecordingView fresh(*waiter);
        auto api = make_api();
        api->attach(&fresh);
        api->ready(c.width, c.height);
        EXPECT_EQ(fresh.sizes(), c.resized) << c.width << " x " << c.height;
        // Centring and loaded() do not depend on a resize; they hold even for the viewport that is
        // not a number.
        EXPECT_EQ(fresh.centred, 1);
        EXPECT_TRUE(api->loaded());
    }
}

TEST_F(AuthWindowApiTest, ReadyHandsThePageItsModeStoredAddressAndStrings) {
    // Written before configure() so that the new configuration finds it. The entries cover the
    // selection rules: "authui_" texts go to the page without that prefix, tray_base supplies the
    // brand even though authui_brand exists, and auth_valid is left out for lack of the prefix.
    test::write_file(tmp.path() / "runtime" / "resources" / "locales" / "en.json",
                     R"({"tray_base": "Quibex Test", "authui_err_signout": "Sign-out failed",
                         "authui_brand": "not the brand", "auth_valid": "not a page text"})");
    configure();
    config.store->set(key::email, "stored@example.org");
    auto api = make_api("signout");
    api->ready(440, 580);
    const auto scripts = view.scripts();
    ASSERT_EQ(scripts.size(), 1u);
    const std::string prefix = "window.QuibexUI && QuibexUI.init(";
    ASSERT_EQ(scripts[0].rfind(prefix, 0), 0u) << scripts[0];
    // The script is the prefix, one JSON object and a closing parenthesis; the extra - 1 cuts off
    // that last character so that the rest parses.
    const auto init =
        json::parse(scripts[0].substr(prefix.size(), scripts[0].size() - prefix.size() - 1));
    EXPECT_EQ(init["mode"], "signout");
    EXPECT_EQ(init["email"], "stored@example.org");
    EXPECT_EQ(init["platform"], "windows");
    // Compares the whole object, so an extra text handed to the page would fail as well.
    EXPECT_EQ(init["strings"],
              json({{"err_signout", "Sign-out failed"}, {"brand", "Quibex Test"}, {"lang", "en"}}));
}

TEST_F(AuthWindowApiTest, SignInSavesTheTokenSaysTokenSavedAndKeepsExitZeroWhenClosedAfterwards) {
    auto api = make_api();
    bool approved = false;
    // The hook runs again and again while the API waits; the flag limits the approval to one.
    waiter->on_wait = [&](std::chrono::milliseconds elapsed) {
        if (elapsed >= 7s && !approved) {
            server.approve(only_activation());
            approved = true;
        }
    };
    // The blanks and the line break must be gone both on the page and in the request to the
    // service.
    api->submit_email("  me@example.org \n");
    EXPECT_THAT(view.scripts(),
                ElementsAre(script("startWaiting", {"me@example.org", 120}),
                            script("setEmail", {"me@example.org"}), script("show", {"success"})));
    // First poll after 0.5 s, then every 5 s: the approval at 7 s is seen by the poll at 10.5 s.
    EXPECT_EQ(view.times().back(), 10500ms);
    EXPECT_EQ(out.str(), "TOKEN-SAVED\n");
    EXPECT_FALSE(config.tokens->token().empty());
    EXPECT_EQ(server.activations()[0]["email"], "me@example.org");
    EXPECT_EQ(api->exit_code(), 0);
    // Closing the window after a successful sign-in must not turn the result into a cancelled one;
    // an explicit cancel() still does, as the last check shows.
    api->window_closed();
    api->close();
    EXPECT_EQ(api->exit_code(), 0);
    EXPECT_EQ(view.destroyed, 1);
    api->cancel();
    EXPECT_EQ(api->exit_code(), 2);
}

TEST_F(AuthWindowApiTest, AFailedStartFromTheEmailScreenShowsTheMappedError) {
    struct Case {
        json entry;
        // Either the key of a page text or, for a message from the service worth showing as it is,
        // an object with a "text" member.
        nlohmann::ordered_json shown;
    };
    // The general "Authentication Failed" is mapped to a page text like an empty answer is, while
    // a specific message passes through unchanged. The reset connection stands for a network
    // failure.
    const std::vector<Case> cases = {
        {{{"status", 429},
          {"body", R"({"message": "Too many attempts. Please wait and try again."})"}},
         "err_rate_limit"},
        {{{"status", 400}, {"body", R"({"message": "Authentication Failed"})"}}, "err_generic"},
        {{{"status", 500}, {"body", ""}}, "err_generic"},
        {{{"reset_after_bytes", 0}}, "err_network"},
        {{{"status", 400}, {"body", R"({"message": "This address is not registered."})"}},
         {{"text", "This address is not registered."}}},
    };
    for (const auto& c : cases) {
        RecordingView fresh(*waiter);
        auto api = make_api();
        api->attach(&fresh);
        server.script("initiate", json::array({c.entry}));
        api->submit_email("me@example.org");
        EXPECT_THAT(fresh.scripts(), ElementsAre(script("setBusy", {"email", false}),
                                                 script("error", {"email", c.shown})))
            << c.entry;
        // A start that failed leaves the exit code at 2.
        EXPECT_EQ(api->exit_code(), 2);
    }
}

TEST_F(AuthWindowApiTest, ResendWithoutArgumentsUsesTheStoredAddressOnTheWaitingScreen) {
    config.store->set(key::email, "stored@example.org");
    auto api = make_api();
    // Failing first: a status line, not an error, and the waiting screen is enabled again.
    server.script("initiate", json::array({{{"status", 429}}}));
    api->resend();
    EXPECT_THAT(view.scripts(), ElementsAre(script("setBusy", {"waiting", false}),
                                            script("status", {"warn", "status_resend_failed"})));
    // Ends the polling at its first wait; since tasks run inline, resend() would otherwise not
    // return until the polling time ran out.
    waiter->on_wait = [&](std::chrono::milliseconds) { api->change_email(); };
    api->resend();
    EXPECT_EQ(view.scripts().back(), script("linkResent"));
    // Exactly one activation exists, so the resend answered with 429 created none.
    EXPECT_EQ(only_activation().empty(), false);
    EXPECT_EQ(server.activations()[0]["email"], "stored@example.org");
}

// "Too many attempts" for a new link must not strand the link already in the inbox.
TEST_F(AuthWindowApiTest, AResendThatFailsKeepsPollingTheLinkAlreadySent) {
    auto api = make_api();
    bool resent = false;
    bool approved = false;
    // resend() is called from inside the wait of the first attempt, so it runs nested in that
    // attempt's polling. Its flag is raised beforehand, so that a wait within resend() could not
    // start another one.
    waiter->on_wait = [&](std::chrono::milliseconds elapsed) {
        if (elapsed >= 7s && !resent) {
            resent = true;
            server.script("initiate", json::array({{{"status", 429}}}));
            api->resend("me@example.org", "waiting");
        }
        // With polls at 0.5 s and then every 5 s, an approval at 12 s is picked up by the one at
        // 15.5 s.
        if (elapsed >= 12s && !approved) {
            approved = true;
            server.approve(server.activations()[0]["guid"].get<std::string>());
        }
    };
    api->submit_email("me@example.org");
    EXPECT_THAT(view.scripts(),
                ElementsAre(script("startWaiting", {"me@example.org", 120}),
                            script("setBusy", {"waiting", false}),
                            script("status", {"warn", "status_resend_failed"}),
                            script("setEmail", {"me@example.org"}), script("show", {"success"})));
    EXPECT_EQ(out.str(), "TOKEN-SAVED\n");
    EXPECT_EQ(api->exit_code(), 0);
}

TEST_F(AuthWindowApiTest, ChangeEmailDuringPollingStopsPollingAndTalkingToThePage) {
    auto api = make_api();
    std::size_t polls_at_change = 0;
    std::size_t calls_at_change = 0;
    waiter->on_wait = [&](std::chrono::milliseconds elapsed) {
        if (elapsed >= 12s && polls_at_change == 0) {  // between the polls at 10.5 and 15.5 s
            // Waits for any further poll: a poll made after the change would meet a 429 instead of
            // a quiet pending answer.
            server.script("token", json::array({{{"status", 429}}}));
            api->change_email();
            // Taken right after the change. The count is then 3, from the polls at 0.5, 5.5 and
            // 10.5 s, which also keeps this branch from running a second time.
            polls_at_change = token_polls();
            calls_at_change = view.scripts().size();
        }
    };
    api->submit_email("me@example.org");
    EXPECT_EQ(polls_at_change, 3u);
    EXPECT_EQ(token_polls(), polls_at_change);
    EXPECT_EQ(view.scripts().size(), calls_at_change);
    // The abandoned wait gave up within one 0.2 s slice.
    EXPECT_LE(waiter->elapsed(), 12s + 200ms);
}

TEST_F(AuthWindowApiTest, OfTwoQuickSubmissionsOnlyTheLaterOnePollsAndReports) {
    auto api = make_api("signin", /*real_threads=*/true);
    // The first request is answered late, so that the second submission overtakes it.
    server.script("initiate", json::array({{{"delay_ms", 1500}}}));
    api->submit_email("first@example.org");
    // Gives the first request up to 100 x 20 ms = 2 s to show up at the server, so that the order
    // of the two activations is certain before the second one is sent.
    for (int i = 0; i < 100 && server.activations().empty(); ++i)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(server.activations().size(), 1u);
    std::string second_guid;
    // Approves the second activation alone; if the first attempt were still being polled, it would
    // stay pending.
    waiter->on_wait = [&](std::chrono::milliseconds) {
        for (const auto& a : server.activations())
            if (a["email"] == "second@example.org" && a["confirmed"] == false)
                server.approve(a["guid"].get<std::string>());
    };
    api->submit_email("second@example.org");
    // Both tasks must have ended before the view and the requests are read, or a late report from
    // the first could be missed.
    join_threads();
    EXPECT_THAT(view.scripts(), ElementsAre(script("startWaiting", {"second@example.org", 120}),
                                            script("setEmail", {"second@example.org"}),
                                            script("show", {"success"})));
    // The first guid must not occur anywhere in a request, which shows that the overtaken attempt
    // did not even start polling.
    const std::string first_guid = server.activations()[0]["guid"];
    for (const auto& r : server.requests())
        EXPECT_EQ(r.dump().find(first_guid), std::string::npos) << r;
}

TEST_F(AuthWindowApiTest, AFailedValidationWarnsRetriesAfterThreeSecondsAndClearsTheWarningOnce) {
    auto api = make_api();
    // A token arrives but the service refuses it; then the activation is pending again.
    server.script("token", json::array({{{"body", R"({"token": "refused-token"})"}}}));
    server.script("validate", json::array({{{"status", 401}}}));
    // Ends the test at 20 s, leaving several pending polls after the retry; the exact list below
    // shows that they do not repeat the waiting status.
    waiter->on_wait = [&](std::chrono::milliseconds elapsed) {
        if (elapsed >= 20s)
            api->change_email();
    };
    api->submit_email("me@example.org");
    EXPECT_THAT(view.scripts(), ElementsAre(script("startWaiting", {"me@example.org", 120}),
                                            script("status", {"warn", "status_reconnecting"}),
                                            script("status", {"wait", "status_waiting"})));
    const auto times = view.times();
    // Indexes match the scripts above: 1 is the warning, 2 the line that replaces it.
    EXPECT_EQ(times[2] - times[1], 3s);
    EXPECT_EQ(api->exit_code(), 2);
    // A token the service refused must not be announced as saved.
    EXPECT_EQ(out.str(), "");
}

TEST_F(AuthWindowApiTest, PollingGivesUpSilentlyAfter125Seconds) {
    auto api = make_api();
    api->submit_email("me@example.org");
    EXPECT_THAT(view.scripts(), ElementsAre(script("startWaiting", {"me@example.org", 120})));
    // The first regular poll time past the limit is 125.5 s; the upper bound leaves room for one
    // more interval, up to 130.5 s.
    EXPECT_GT(waiter->elapsed(), 125s);
    EXPECT_LT(waiter->elapsed(), 131s);
}

TEST_F(AuthWindowApiTest, SignOutWithoutATokenFailsAndLeavesTheConfigurationAlone) {
    auto api = make_api("signout");
    // Saved first so that the file holds the current configuration before the two readings are
    // compared.
    config.store->save_config();
    const auto user_ini = config.store->user_config_file();
    auto read = [&] {
        // Opened anew for each reading and in binary mode, so the comparison is byte for byte.
        std::ifstream in(user_ini, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = read();
    api->confirm_signout();
    // The error comes first, then the sign-out screen is enabled again for another try.
    EXPECT_THAT(view.scripts(), ElementsAre(script("error", {"signout", "err_signout"}),
                                            script("setBusy", {"signout", false})));
    EXPECT_EQ(read(), before);
    EXPECT_EQ(api->exit_code(), 2);
}

TEST_F(AuthWindowApiTest, SignOutDeactivatesTheSessionAndClearsTheToken) {
    // Created by the server, so this is a session the service knows and can end.
    config.store->set_token(server.create_token());
    config.store->save_config();
    auto api = make_api("signout");
    api->confirm_signout();
    EXPECT_THAT(view.scripts(), ElementsAre(script("show", {"signedout"})));
    EXPECT_EQ(config.tokens->token(), "");
    EXPECT_EQ(api->exit_code(), 0);
}

TEST_F(AuthWindowApiTest, SignOutOfASessionTheServiceNoLongerKnowsEndsItHere) {
    // The server did not issue this token. Signing out must still clear it here and count as a
    // success, or the user could not get rid of a session that has already ended elsewhere.
    config.store->set_token("revoked-elsewhere");
    config.store->save_config();
    auto api = make_api("signout");
    api->confirm_signout();
    EXPECT_THAT(view.scripts(), ElementsAre(script("show", {"signedout"})));
    EXPECT_EQ(config.tokens->token(), "");
    EXPECT_EQ(api->exit_code(), 0);
}

TEST_F(AuthWindowApiTest, AnExpiredLinkAbandonsTheAttemptAndIsLogged) {
    test::LogCapture log;
    auto api = make_api();
    waiter->on_wait = [&](std::chrono::milliseconds elapsed) {
        // The condition spans a single 0.2 s waiting slice, and the elapsed time checked below
        // shows that the wait ended within it instead of going on to the next poll.
        if (elapsed >= 6s && elapsed < 6s + 200ms)
            api->link_expired();
    };
    api->submit_email("me@example.org");
    EXPECT_LE(waiter->elapsed(), 6s + 200ms);
    EXPECT_TRUE(log.contains("Activation link expired before it was used"));
}

}  // namespace
}  // namespace quibex
