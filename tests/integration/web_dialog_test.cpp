/*
 * Runs run_web_dialog against a fake window, so no display or real page is needed. services()
 * builds its dependencies around a FakeHost, which notes in a shared HostRecord what it was asked
 * for. A test that wants a page sets `page` first; the host plays it inside run() through the
 * AuthOperations it was handed, then waits there to be destroyed. What comes back is an exit code,
 * or nullopt when the web dialog gives up.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <sstream>

#include "devserver.h"
#include "log_capture.h"
#include "test_config.h"
#include "ui/auth/web_dialog.h"

namespace quibex {
namespace {

using namespace std::chrono_literals;

// Time moves only by waiting: wait_for adds the whole wait to now() and returns at once, so a
// ten-second limit passes without a real delay.
class InstantWaiter final : public Waiter {
  public:
    std::chrono::steady_clock::time_point now() const override { return now_.load(); }
    bool wait_for(std::chrono::milliseconds d) override {
        now_ = now_.load() + d;
        return true;
    }

  private:
    std::atomic<std::chrono::steady_clock::time_point> now_{};
};

// What a window was asked for and how often it was destroyed. It outlives the window, which
// run_web_dialog owns and destroys before it returns.
struct HostRecord {
    std::atomic<int> created{0};
    WebWindowSpec spec;
    std::atomic<int> destroyed{0};
};

// A window whose event loop runs until it is destroyed. `page` plays the page's part once the
// loop runs.
class FakeHost final : public WebWindowHost, public AuthView {
  public:
    explicit FakeHost(std::shared_ptr<HostRecord> record) : record_(std::move(record)) {
        ++record_->created;
    }
    std::function<void(AuthOperations&)> page;

    // The host is its own AuthView. It keeps only the address of `operations`, which must stay
    // alive until run() has played the page.
    AuthView& create_window(const WebWindowSpec& s, AuthOperations& operations) override {
        record_->spec = s;
        operations_ = &operations;
        return *this;
    }
    void run() override {
        if (page)
            page(*operations_);
        // Locked only after the page has played, so a page whose call ends in destroy() on this
        // thread cannot deadlock. A destroy() that came first is not missed: the count is tested
        // before waiting.
        std::unique_lock lock(mutex_);
        gone_.wait(lock, [&] { return record_->destroyed > 0; });
    }
    void call(const std::string&, const std::vector<nlohmann::ordered_json>&) override {}
    void resize(int, int) override {}
    void center() override {}
    void destroy() override {
        // Counting under the lock keeps the increment from falling between the test in run() and
        // its wait, where the notification would be lost.
        std::lock_guard lock(mutex_);
        ++record_->destroyed;
        gone_.notify_all();
    }

  private:
    std::shared_ptr<HostRecord> record_;
    AuthOperations* operations_ = nullptr;
    std::mutex mutex_;
    std::condition_variable gone_;
};

class WebDialogTest : public ::testing::Test {
  protected:
    WebDialogServices services(const std::shared_ptr<HostRecord>& record) {
        WebDialogServices s;
        s.available = [] { return true; };
        s.create_host = [this, record] {
            auto host = std::make_unique<FakeHost>(record);
            // Read when the host is made, not when services() is called; the lambda holds `this`,
            // so the services must not outlive the fixture.
            if (page)
                host->page = page;
            return host;
        };
        s.build_html = [] { return std::string("<html lang=\"en\" data-theme=\"auto\">"); };
        s.prefers_dark = [] { return true; };
        s.spawn = [](const std::string&, std::function<void()> task) { task(); };
        s.out = &out;
        s.icon = "icon.png";
        return s;
    }
    test::TempDir tmp;
    test::TestConfig config = test::make_test_config(tmp.path(), "");
    std::function<void(AuthOperations&)> page;
    std::ostringstream out;
};

TEST_F(WebDialogTest, APageThatNeverGetsReadyIsClosedAfterTenSecondsAndTheClassicWindowIsUsed) {
    test::LogCapture log;
    auto host = std::make_shared<HostRecord>();
    auto s = services(host);
    s.waiter = std::make_shared<InstantWaiter>();
    EXPECT_EQ(run_web_dialog("signin", config.store, s), std::nullopt);
    EXPECT_EQ(host->destroyed, 1);
    EXPECT_TRUE(
        log.contains("Web sign-in page did not load in time; falling back to classic dialog"));
    EXPECT_EQ(host->spec.background, "#1e1f24");
    EXPECT_EQ(host->spec.title, "Vorsel Quibex");
    EXPECT_EQ(host->spec.width, 440);
    EXPECT_EQ(host->spec.height, 580);
}

TEST_F(WebDialogTest, AReadyPageDecidesTheExitCodeWhetherCancelledOrClosedByTheFrame) {
    const std::vector<std::pair<std::function<void(AuthOperations&)>, int>> cases = {
        {[](AuthOperations& ops) {
             ops.ready(440, 580);
             ops.cancel();
         },
         2},
        {[](AuthOperations& ops) {
             ops.ready();
             ops.close();
         },
         2},
    };
    for (const auto& [script, code] : cases) {
        page = script;
        // A new record for each case: a count left above zero would let the next host's run()
        // return without waiting.
        auto host = std::make_shared<HostRecord>();
        EXPECT_EQ(run_web_dialog("signin", config.store, services(host)), code);
    }
}

TEST_F(WebDialogTest, NoWindowIsMadeWhereTheWebWindowIsUnavailable) {
    auto host = std::make_shared<HostRecord>();
    auto s = services(host);
    s.available = [] { return false; };
    EXPECT_EQ(run_web_dialog("signout", config.store, s), std::nullopt);
    // FakeHost counts itself in its constructor, so zero means that no host was built.
    EXPECT_EQ(host->created, 0);
}

TEST_F(WebDialogTest, AWindowThatCannotBeCreatedIsLoggedAndGivesNothing) {
    test::LogCapture log;
    auto host = std::make_shared<HostRecord>();
    auto s = services(host);
    // The text of the exception must reach the log, and the exception itself must not leave
    // run_web_dialog.
    s.build_html = []() -> std::string { throw std::runtime_error("cannot read auth.html"); };
    EXPECT_EQ(run_web_dialog("signin", config.store, s), std::nullopt);
    EXPECT_TRUE(log.contains("Could not create web sign-in window: cannot read auth.html"));
}

}  // namespace
}  // namespace quibex
