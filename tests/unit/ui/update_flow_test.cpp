// The Download and Install actions against a recording window, a scripted client and a
// scripted signature check. Posted results run when the test lets the "window thread" run.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/path_text.h"
#include "log_capture.h"
#include "temp_dir.h"
#include "ui/update/update_flow.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;
using Events = std::vector<std::string>;

// Spells a button for the event log. The switch has no default, so a compiler can warn about an
// enumerator without a case; such a value would show up as "?".
const char* name(UpdateButton button) {
    switch (button) {
        case UpdateButton::download:
            return "download";
        case UpdateButton::install:
            return "install";
        case UpdateButton::later:
            return "later";
    }
    return "?";
}

// Turns window calls into text lines in the same list the scripted services write to, so one
// comparison checks the order of window and service calls together. It keeps a reference, so the
// list has to outlive it.
class RecordingView : public UpdateWindowView {
  public:
    explicit RecordingView(Events& events) : events_(events) {}
    void set_status(const std::string& text) override { events_.push_back("status: " + text); }
    void show_failure(const std::string& reason) override {
        events_.push_back("failure: " + reason);
    }
    void set_button_state(UpdateButton button, ButtonState state) override {
        events_.push_back(std::string(name(button)) +
                          (state == ButtonState::normal ? " normal" : " disabled"));
    }
    void show_error_box(const std::string& title, const std::string& message) override {
        events_.push_back("error box: " + title + " / " + message);
    }
    // The message is dropped from the record, so a change to its wording does not touch the
    // expectations.
    void show_info_box(const std::string& title, const std::string&) override {
        events_.push_back("info box: " + title);
    }
    void close_dialog() override { events_.push_back("closed"); }
    void focus_button(UpdateButton button) override {
        events_.push_back(std::string("focus ") + name(button));
    }

  private:
    Events& events_;
};

// Holds the scripted services and the flags that make them fail. The lambdas read the flags
// through this when they run, so a test may flip download_works or verify_refuses after the flow
// has been made.
class UpdateFlowTest : public testing::Test {
  protected:
    UpdateFlowTest() {
        installer = dir.path() / "Vorsel-Quibex-Setup-v1.2.0.exe";
        // Logs the checksum only when one was passed. A refused download is an empty optional, not
        // an exception; a successful one leaves a real file on disk, because the install step
        // checks that the file exists.
        services.download = [this](const std::string& source,
                                   const std::optional<std::string>& checksum) {
            events.push_back("download " + source + (checksum ? " " + *checksum : ""));
            if (!download_works)
                return std::optional<fs::path>();
            std::ofstream(installer) << "MZ";
            return std::optional<fs::path>(installer);
        };
        services.verify = [this](const fs::path& path) {
            events.push_back("verify " + path.filename().string());
            if (verify_refuses)
                throw std::runtime_error("The update has no trusted, timestamped Vorsel signature");
            return path;
        };
        services.start_program = [this](const fs::path& path) {
            events.push_back("start " + path.filename().string());
        };
        services.after_install = [this] { events.push_back("after install"); };
        services.post = [this](std::function<void()> task) { posted.push_back(std::move(task)); };
        // The download "thread" runs at once; its results wait in `posted`.
        services.run_in_background = [](std::function<void()> task) { task(); };
    }

    // Tests that replace a whole service function, or the translator, do so before calling this;
    // the flags also work afterwards.
    std::shared_ptr<UpdateFlow> make(UpdateInfo record) {
        return std::make_shared<UpdateFlow>(view, std::move(record), fallbacks, services);
    }
    // Takes the list out before running it: a task that posts another one would otherwise grow the
    // vector during the loop. Such a task waits for the next call. The clear() puts the moved-from
    // vector in a known empty state.
    void run_window_thread() {
        auto tasks = std::move(posted);
        posted.clear();
        for (auto& task : tasks)
            task();
    }
    // Hands over the events so far and empties the list, so an expectation covers just what
    // happened since the previous call.
    Events take() { return std::exchange(events, {}); }

    test::TempDir dir;
    fs::path installer;
    Events events;
    RecordingView view{events};
    std::vector<std::function<void()>> posted;
    std::function<void()> pending;
    bool download_works = true;
    bool verify_refuses = false;
    UpdateFlowServices services;
    // Ignores the key and answers the flow's built-in English, which is what most expectations
    // here spell out.
    Translate fallbacks = [](const std::string&, const std::string& fallback) { return fallback; };
    UpdateInfo info = [] {
        UpdateInfo plain;
        plain.version = "1.2.0";
        plain.source = "https://host/software/Setup.exe";
        return plain;
    }();
};

TEST_F(UpdateFlowTest, DownloadThenInstallStartsTheVerifiedInstaller) {
    test::LogCapture log;
    // Set here because the default record has no checksum; the download event must then end in
    // these 64 characters, which shows that the value reaches the client.
    info.checksum = std::string(64, 'a');
    auto flow = make(info);
    flow->start_download();
    EXPECT_EQ(take(),
              (Events{"download disabled", "later disabled", "status: Downloading update...",
                      "download https://host/software/Setup.exe " + std::string(64, 'a')}));
    run_window_thread();
    EXPECT_EQ(take(), (Events{"status: Download verified - ready to install", "install normal"}));

    flow->install_update();
    // The order is the point: verify comes before start, and the window closes only after the
    // installer was started.
    EXPECT_EQ(take(),
              (Events{"status: Launching installer...", "verify Vorsel-Quibex-Setup-v1.2.0.exe",
                      "start Vorsel-Quibex-Setup-v1.2.0.exe", "install disabled",
                      "info box: Update Started", "closed", "after install"}));
    EXPECT_TRUE(log.contains("_install_update called: downloaded_path=" + path_utf8(installer)));
    EXPECT_TRUE(log.contains("File exists check: True"));

    // A second press (queued while the first one ran) starts nothing.
    flow->install_update();
    EXPECT_EQ(take(), Events{});
}

// A failure can surface in two places. With a source, the buttons are disabled first and the
// result arrives as a posted task, even without a client. With neither client nor source, an error
// box comes at once and nothing is posted, so after_post is empty.
TEST_F(UpdateFlowTest, FailedDownloadsShowTheirStatusAndEnableTheButtonsAgain) {
    struct Case {
        const char* what;
        bool has_client;
        std::string source;
        Events after_start;
        Events after_post;
    } cases[] = {
        {"refused",
         true,
         "https://host/software/Setup.exe",
         {"download disabled", "later disabled", "status: Downloading update...",
          "download https://host/software/Setup.exe"},
         {"failure: Unable to download and verify the update", "download normal", "later normal",
          "focus download"}},
        {"no client, a source",
         false,
         "https://host/software/Setup.exe",
         {"download disabled", "later disabled", "status: Downloading update..."},
         {"failure: No update client available", "download normal", "later normal",
          "focus download"}},
        {"no client, no source",
         false,
         "",
         {"error box: Error / Download failed", "download normal", "later normal",
          "focus download"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        download_works = false;
        UpdateFlowServices saved = services;
        // An empty std::function stands for a missing client. The full set is put back at the end
        // of the round, so the next case starts from working services.
        if (!c.has_client)
            services.download = nullptr;
        info.source = c.source;
        auto flow = make(info);
        flow->start_download();
        EXPECT_EQ(take(), c.after_start);
        run_window_thread();
        EXPECT_EQ(take(), c.after_post);
        EXPECT_FALSE(flow->downloaded_path());
        services = saved;
    }
}

// The status line speaks the window's language: a Dutch window showed the flow's own English.
TEST_F(UpdateFlowTest, ItsOwnTextsComeInTheWindowsLanguage) {
    // Answers the key in angle brackets, so an expectation shows which key was asked for and a
    // text that skips the translator stands out.
    fallbacks = [](const std::string& key, const std::string&) { return "<" + key + ">"; };
    download_works = false;
    auto flow = make(info);
    flow->start_download();
    // Throws away the events of the start, so that front() below is the first event of the posted
    // result.
    take();
    run_window_thread();
    EXPECT_EQ(take().front(), "failure: <download_unverified>");

    download_works = true;
    verify_refuses = true;
    flow->start_download();
    take();
    run_window_thread();
    EXPECT_EQ(take().front(), "status: <download_verified>");
    flow->install_update();
    const Events installing = take();
    EXPECT_EQ(installing.front(), "status: <launching_installer>");
    // rfind with position 0 matches only at the start, so this is a prefix test: title and
    // separator are fixed, the rest of the message is left open.
    EXPECT_EQ(installing.back().rfind("error box: <installation_error> / ", 0), 0u)
        << installing.back();

    // A client's own reason has no key: it is shown as it came.
    services.download = [](const std::string&,
                           const std::optional<std::string>&) -> std::optional<fs::path> {
        throw std::runtime_error("Connection refused");
    };
    auto other = make(info);
    other->start_download();
    take();
    run_window_thread();
    EXPECT_EQ(take().front(), "failure: Connection refused");
}

TEST_F(UpdateFlowTest, ASecondAttemptAfterAFailureWorks) {
    download_works = false;
    auto flow = make(info);
    flow->start_download();
    run_window_thread();
    take();
    download_works = true;
    flow->start_download();
    run_window_thread();
    EXPECT_EQ(take().back(), "install normal");
    EXPECT_EQ(flow->downloaded_path(), installer);
}

TEST_F(UpdateFlowTest, PressesWhileADownloadRunsStartNoSecondOne) {
    // Keeps the background task instead of running it, so the download counts as still running
    // until the test calls pending().
    services.run_in_background = [this](std::function<void()> task) { pending = std::move(task); };
    auto flow = make(info);
    flow->start_download();
    take();
    flow->start_download();  // a key press queued behind the first one
    EXPECT_EQ(take(), Events{});
    // The download runs now and posts its result; the window changes only when the posted task
    // runs on the next line.
    pending();
    run_window_thread();
    EXPECT_EQ(take().back(), "install normal");
}

TEST_F(UpdateFlowTest, InstallFailuresStartNothingAndKeepTheWindow) {
    auto flow = make(info);
    // With no path at all the message ends in "None", and neither verify nor the launching status
    // appears.
    flow->install_update();  // nothing downloaded yet
    EXPECT_EQ(take(), (Events{"error box: Error / Downloaded file not found: None"}));

    flow->start_download();
    run_window_thread();
    take();
    // Flipped after the download, so the refusal comes from the check made at install time. The
    // expected events hold no start, no close and no disabled button, so Install can be pressed
    // again, as happens below.
    verify_refuses = true;
    flow->install_update();
    EXPECT_EQ(take(),
              (Events{"status: Launching installer...", "verify Vorsel-Quibex-Setup-v1.2.0.exe",
                      "error box: Installation Error / Failed to launch installer: The "
                      "update has no trusted, timestamped Vorsel signature"}));

    // Deleted between download and Install.
    fs::remove(installer);
    flow->install_update();
    EXPECT_EQ(take(),
              (Events{"error box: Error / Downloaded file not found: " + path_utf8(installer)}));

    // An installer that cannot start.
    std::ofstream(installer) << "MZ";
    verify_refuses = false;
    services.start_program = [](const fs::path&) { throw std::runtime_error("access denied"); };
    // A new flow, made after start_program was replaced. It downloads for itself, since the path
    // kept by the first flow is not shared.
    auto second = make(info);
    second->start_download();
    run_window_thread();
    take();
    second->install_update();
    EXPECT_EQ(take().back(),
              "error box: Installation Error / Failed to launch installer: access "
              "denied");
}

TEST_F(UpdateFlowTest, AResultArrivingAfterTheWindowHasGoneIsDropped) {
    services.run_in_background = [this](std::function<void()> task) { pending = std::move(task); };
    auto flow = make(info);
    flow->start_download();
    take();
    // The view is detached before the last reference of the test is dropped, because the waiting
    // task keeps the flow alive and will still deliver a result.
    flow->detach_view();
    flow.reset();  // the download thread still holds the flow
    pending();
    // Released before the posted tasks run, so they are tried with the flow already let go by its
    // thread. Running them first would test the easier order.
    pending = nullptr;  // the thread has ended: the flow is gone
    run_window_thread();
    // The start events were taken earlier; what remains is the client's own line, with no status,
    // failure or button event after it.
    EXPECT_EQ(take(), (Events{"download https://host/software/Setup.exe"}));
}

}  // namespace
}  // namespace quibex
