// The tray application's shell against a real devserver, with a fake tray, fake children and
// timers in virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>

#include "app/vorsel_quibex_app.h"
#include "devserver.h"
#include "fakes/fake_platform_manager.h"
#include "fakes/fake_process_control.h"
#include "fakes/fake_timer_service.h"
#include "fakes/fake_token_store.h"
#include "fakes/fake_tray_manager.h"
#include "http/create_http_client.h"
#include "log_capture.h"
#include "test_config.h"
#include "update/base_update_client.h"

// Designated initializers name only the settings a case changes.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace quibex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Labels = std::vector<std::string>;

struct Notice {
    std::string title;
    std::string message;
    std::string level;
    bool answer = false;  // answers the user's own command: no filter may hold it back
};

// Records notices instead of showing them. They arrive from background threads while the test
// thread reads, so the list and the held flag are touched under mutex_ alone.
class RecordingNotifier final : public BaseNotificationService {
  public:
    void notify(const std::string& title, const std::string& message,
                const std::string& level) override {
        std::unique_lock lock(mutex_);
        // The wait gives up the mutex, so let_go and notices() can still get it. The condition
        // lets a notice through at once when nothing is held and guards against spurious wake-ups.
        released_.wait(lock, [this] { return !held_; });
        notices_.push_back({title, message, level});
    }
    void notify_answer(const std::string& title, const std::string& message,
                       const std::string& level) override {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [this] { return !held_; });
        notices_.push_back({title, message, level, true});
    }
    // A desktop service that does not answer: every notice waits until let_go.
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void let_go() {
        std::lock_guard lock(mutex_);
        held_ = false;
        // Several notices may be waiting by now, so waking a single one would leave the others
        // stuck.
        released_.notify_all();
    }
    // Returns a copy, so a caller can walk through it while other threads go on adding.
    std::vector<Notice> notices() const {
        std::lock_guard lock(mutex_);
        return notices_;
    }
    bool has_title(const std::string& title) const {
        // Goes through notices() and takes no lock itself: mutex_ is not recursive, and locking it
        // twice would hang.
        const auto all = notices();
        return std::any_of(all.begin(), all.end(),
                           [&](const Notice& n) { return n.title == title; });
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    std::vector<Notice> notices_;
};

// Console lines come from several threads at once.
class SyncStringBuf final : public std::stringbuf {
  public:
    std::string text() {
        std::lock_guard lock(mutex_);
        return str();
    }

  protected:
    // The lock covers one call. An output line made of several << pieces takes several calls, so
    // pieces from two threads can still mix, but the buffer itself stays whole.
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::lock_guard lock(mutex_);
        return std::stringbuf::xsputn(s, n);
    }
    int_type overflow(int_type c) override {
        std::lock_guard lock(mutex_);
        return std::stringbuf::overflow(c);
    }

  private:
    // xsputn may call overflow on the same thread.
    std::recursive_mutex mutex_;
};

// Answers from its public fields, which a test can change after start, and asks no service.
// evaluate_update ignores what it is given, so a test sets found and evaluation together.
class StubUpdateClient final : public BaseUpdateClient {
  public:
    using BaseUpdateClient::BaseUpdateClient;
    std::optional<nlohmann::json> get_service_version() override { return std::nullopt; }
    std::optional<PendingUpdate> check_for_updates() override { return found; }
    UpdateEvaluation evaluate_update(const std::optional<PendingUpdate>&) override {
        return evaluation;
    }
    void record_update_notification(const PendingUpdate&) override { ++announced; }
    std::optional<fs::path> download_installer(const std::optional<PendingUpdate>&) override {
        return std::nullopt;
    }
    std::optional<PendingUpdate> cached_update() override { return cached; }
    std::optional<PendingUpdate> found;
    std::optional<PendingUpdate> cached;
    UpdateEvaluation evaluation;
    // Atomic because an announcement can come from a background thread while the test reads the
    // count.
    std::atomic<int> announced{0};
};

// The defaults describe the ordinary case: signed in, service reachable, Linux, no update client.
// Designated initializers must follow the order of these fields, so moving one breaks the callers.
struct ShellSetup {
    bool signed_in = true;
    bool reachable = true;
    std::string platform = "linux";
    bool with_update_client = false;
    std::optional<PendingUpdate> cached_update;
    // Raw lines added at the end of the [SETTINGS] section, each with its own line break.
    std::string extra_settings;
    std::string base_dir;  // empty: root()
    // The start-up check with the service; without it the shell has asked the network nothing.
    bool checked = true;
};

class AppShellTest : public ::testing::Test {
  protected:
    fs::path root() const { return tmp.path() / "root"; }
    fs::path uploads() const { return root() / "Upload Folders" / "ToVorsel"; }
    // Lies in the temporary folder, so a test can delete it to play a missing program.
    fs::path executable() const { return tmp.path() / "bin" / "vorsel-quibex"; }

    // Writes the configuration, fills the options with fakes, builds the shell and shows its icon.
    // A test may call it again after app.reset(). Platform and token store are then new, while the
    // server, the files under tmp, the started processes and the recorded notices remain from
    // before.
    void start(const ShellSetup& setup = ShellSetup()) {
        const fs::path cfg = tmp.path() / "cfg";
        // The unreachable address names port 1 on this machine, where no service is expected to
        // listen, so a connection fails quickly instead of running into a timeout.
        const std::string url =
            setup.reachable ? server.base_url() : "http://127.0.0.1:1/uploadservicetest";
        test::write_file(cfg / "core" / "config.ini",
                         "[DIRECTORIES]\nbase_dir = " +
                             (setup.base_dir.empty() ? root().string() : setup.base_dir) +
                             "\n[SETTINGS]\nupload_url = " + url + "\n" + setup.extra_settings);
        // An empty file is enough, since no process is really started. It must exist, though,
        // because the shell refuses to launch a window without it.
        test::write_file(executable(), "");
        platform = std::make_shared<FakePlatformManager>(cfg);
        tokens = std::make_shared<FakeTokenStore>();
        // The token comes from the server itself, so the start-up check finds it valid.
        if (setup.signed_in)
            tokens->save(server.create_token());
        AppOptions options;
        options.console = &console;
        // No cycle runs by itself; a test that needs one calls run_upload_cycle directly.
        options.start_scheduler = false;
        options.platform_manager = platform;
        options.config_options = test::isolated_config_options(cfg, platform, tokens);
        options.config_options->locale_search =
            LocaleSearch{false, QUIBEX_SOURCE_DIR_FOR_TESTS, QUIBEX_SOURCE_DIR_FOR_TESTS};
        // The fake is handed over to the shell, and tray merely points at it. The pointer must not
        // be used between app.reset() and the next start.
        options.create_tray = [this] {
            auto made = std::make_unique<FakeTrayManager>();
            tray = made.get();
            return made;
        };
        options.process_control = processes;
        options.timers = timers;
        options.notifier = &notifier;
        options.open_folder = [this](const fs::path& folder) { opened.push_back(folder); };
        options.executable = executable();
        // Records the status instead of ending the test program. An empty list therefore proves
        // that no immediate exit was asked for.
        options.exit_process = [this](int status) { exits.push_back(status); };
        options.platform_name = setup.platform;
        // A short interval, so a test does not wait long after it lets a fake window close.
        options.monitor_poll = 10ms;
        if (setup.with_update_client) {
            // Copies setup because the factory outlives the call to start, whose argument is often
            // a temporary. cached is filled in before the shell gets the client, so the first menu
            // can already offer the download.
            options.create_update_client = [this, setup](std::shared_ptr<ConfigStore> store) {
                auto client = std::make_shared<StubUpdateClient>(store);
                client->cached = setup.cached_update;
                update_client = client.get();
                return client;
            };
        }
        // Runs last so that it can replace any option set above. It stays in place for later
        // starts in the same test.
        if (customize)
            customize(options);
        app = std::make_unique<VorselQuibexApp>(options);
        // Here the check runs before the icon is made, so the first menu shows its result. Without
        // it the shell stands as signed out and unreachable, even with a valid token stored.
        if (setup.checked)
            app->check_sign_in();
        app->presenter().create_icon();
    }

    std::string console_text() { return buffer.text(); }
    // A missing entry gives an empty list, the same as an entry without children, so tests that
    // depend on the difference use find.
    std::vector<MenuItem> children(const Labels& path) const {
        const auto item = tray->find(path);
        return item ? item->submenu : std::vector<MenuItem>{};
    }
    Labels child_labels(const Labels& path) const {
        Labels out;
        for (const MenuItem& item : children(path))
            out.push_back(item.separator ? "---" : item.label);
        return out;
    }
    // Notices and menu changes can come from other threads, so tests call this before they look at
    // results. It returns false if the work is not done within 10 seconds.
    bool settle() { return app->wait_for_background_work(10s); }
    // For a window started by a monitor: its own monitor keeps the background busy.
    bool window_started(const std::string& mode) {
        // 500 rounds of 10 ms give the window about 5 seconds to appear.
        for (int i = 0; i < 500; ++i) {
            if (!starts_with(mode).empty())
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    void drop(const std::string& name, const std::string& content = "content") {
        test::write_file(uploads() / name, content);
        test::age_file(uploads() / name, 120);
    }
    // Filters by the first argument, which names the window's mode. Starts from earlier in the
    // test are included, and child in each copy still leads to the fake process itself.
    std::vector<FakeStart> starts_with(const std::string& mode) const {
        std::vector<FakeStart> out;
        for (const FakeStart& s : processes->starts())
            if (!s.arguments.empty() && s.arguments.front() == mode)
                out.push_back(s);
        return out;
    }

    test::TempDir tmp;
    test::DevServer server;
    SyncStringBuf buffer;
    // Holds the address of buffer, so it has to be declared after it.
    std::ostream console{&buffer};
    std::shared_ptr<FakePlatformManager> platform;
    std::shared_ptr<FakeTokenStore> tokens;
    std::shared_ptr<FakeProcessControl> processes = std::make_shared<FakeProcessControl>();
    std::shared_ptr<FakeTimerService> timers = std::make_shared<FakeTimerService>();
    RecordingNotifier notifier;
    FakeTrayManager* tray = nullptr;
    StubUpdateClient* update_client = nullptr;
    std::vector<fs::path> opened;
    std::vector<int> exits;
    // Last changes to the options before the application is made.
    std::function<void(AppOptions&)> customize;
    // Declared last and so destroyed first, while the console, notifier and fakes that it uses
    // still exist.
    std::unique_ptr<VorselQuibexApp> app;
};

TEST_F(AppShellTest, MenuFollowsReachabilityAndSignIn) {
    struct Case {
        bool reachable;
        bool signed_in;
        Labels top;
    };
    // "Sign In" appears only when the service can be reached; without it "Refresh App" is offered
    // instead. "Sign Out" and "Start Upload" depend on the sign-in alone and stay when the service
    // is away.
    const Case cases[] = {
        {false,
         true,
         {"Refresh App", "Start Upload", "Open Upload Location", "Other Locations", "Settings",
          "Sign Out", "Exit"}},
        {true,
         false,
         {"Not signed in", "Sign In", "Open Upload Location", "Other Locations", "Settings",
          "Exit"}},
        {true,
         true,
         {"Start Upload", "Open Upload Location", "Other Locations", "Settings", "Sign Out",
          "Exit"}},
        {false,
         false,
         {"Not signed in", "Refresh App", "Open Upload Location", "Other Locations", "Settings",
          "Exit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "reachable=" << c.reachable << " signed_in=" << c.signed_in);
        start({.signed_in = c.signed_in, .reachable = c.reachable});
        EXPECT_EQ(tray->top_labels(), c.top);
        // The old shell has to go before the next start replaces the platform and token fakes and
        // rewrites the same configuration.
        app.reset();
    }
}

// Building the shell asks the service nothing: a hanging service must not hold up the process
// before it has a tray to show.
TEST_F(AppShellTest, OnlyTheStartUpCheckAsksTheService) {
    // Passes requests on to a real client and counts them on the way. The count is atomic because
    // requests may be sent from background threads.
    struct Counting final : http::HttpClient {
        std::unique_ptr<http::HttpClient> real = http::create_http_client();
        std::atomic<int> requests{0};
        http::Response send(const http::Request& request) override {
            ++requests;
            return real->send(request);
        }
    };
    // Shared, so the test can still read the count after the options have been handed over.
    auto transport = std::make_shared<Counting>();
    customize = [&](AppOptions& options) { options.transport = transport; };
    start({.checked = false});
    // A valid token is stored and the service is up, yet the menu below is the signed-out one: the
    // shell claims nothing before it has asked.
    EXPECT_EQ(transport->requests, 0);
    EXPECT_EQ(tray->top_labels(), (Labels{"Not signed in", "Refresh App", "Open Upload Location",
                                          "Other Locations", "Settings", "Exit"}));
    app->check_sign_in();
    EXPECT_GT(transport->requests, 0);
    EXPECT_TRUE(app->auth_valid());
}

TEST_F(AppShellTest, RetryFailedAndFtpsAppearOnlyWhenThereIsSomethingToShow) {
    start();
    EXPECT_FALSE(tray->find({"Retry Failed Uploads"}));
    // The list is flat, with submenu entries written as parent>child: Start Upload, Open Upload
    // Location, Other Locations, then Backup at index 3. A retry entry above would have moved it.
    EXPECT_EQ(tray->labels()[3], "Other Locations>Backup");
    test::write_file(root() / "System" / "Failed" / "2026-12-15" / "ToVorsel" / "a_1" / "a.pdf",
                     "x");
    // Files that appear on disk do not change the menu by themselves; it is rebuilt from the
    // folders here.
    app->presenter().refresh_menu();
    EXPECT_TRUE(tray->find({"Retry Failed Uploads"}));

    // The FTPS entry follows the folder; opening it without FTPS/Out creates nothing.
    EXPECT_TRUE(tray->find({"Other Locations", "FTPS"}));
    fs::remove_all(root() / "FTPS");
    app->presenter().refresh_menu();
    EXPECT_FALSE(tray->find({"Other Locations", "FTPS"}));
    app->open_folder("ftps");
    EXPECT_FALSE(fs::exists(root() / "FTPS"));
    // The command does not only create nothing, it also opens no folder.
    EXPECT_TRUE(opened.empty());
}

TEST_F(AppShellTest, SettingsOfferUpdatesOnlyOnWindowsWithAClient) {
    // The cached update is what brings the "Download Update" entry into the list below.
    const PendingUpdate update{"1.2.0", "https://downloads.vorsel.example/x.exe"};
    start({.platform = "windows", .with_update_client = true, .cached_update = update});
    EXPECT_EQ(child_labels({"Settings"}),
              (Labels{"Check for Updates", "Download Update", "---", "Start at Sign-In",
                      "Disable Auto Upload", "---", "Sign-In Reminder", "Every 5 Minutes",
                      "Every 1 Hour", "Every 5 Hours", "Never"}));
    app.reset();

    // Without Windows and without a client the update entries are gone, while the rest of the
    // settings menu stays.
    start({.platform = "linux"});
    EXPECT_FALSE(tray->find({"Settings", "Check for Updates"}));
    EXPECT_TRUE(tray->find({"Settings", "Start at Sign-In"}));
}

TEST_F(AppShellTest, ReminderRadioMarkFollowsTheSetting) {
    start({.extra_settings = "auth_reprompt_interval = sometimes\n"});
    // checked may be empty, for entries that are no toggles, so it is tested before the call.
    // Being a function, it gives the present state each time and not the one from when the menu
    // was built.
    auto marked = [&] {
        Labels out;
        for (const MenuItem& item : children({"Settings"}))
            if (item.checked && item.checked())
                out.push_back(item.label);
        return out;
    };
    EXPECT_EQ(marked(), Labels{"Every 1 Hour"});  // an unknown value reads as the default
    ASSERT_TRUE(tray->click({"Settings", "Every 5 Minutes"}));
    EXPECT_EQ(marked(), Labels{"Every 5 Minutes"});
    // The setting stores the short form "5m", not the label that was clicked.
    EXPECT_EQ(app->config().get(key::auth_reprompt_interval, ""), "5m");
}

TEST_F(AppShellTest, TooltipShowsNotAvailableWhileSignedOut) {
    start({.signed_in = false});
    EXPECT_EQ(tray->tooltip(), "Vorsel Quibex\nLast Upload At: N/A\nNext Upload At: N/A");
    // The times are handed in but must not show, because nobody is signed in.
    app->presenter().show_timing({"10:00", "10:01", 1});
    EXPECT_EQ(tray->tooltip(), "Vorsel Quibex\nLast Upload At: N/A\nNext Upload At: N/A");
}

// A busy or broken service is no reason to sign anyone out, and the user who clicked is told
// what the service really said, in the interface's language.
TEST_F(AppShellTest, CommandsAgainstAnUnusableServiceAnswerWithTheCause) {
    struct Case {
        const char* language;
        std::optional<int> status;  // nothing: no service at the address at all
        bool refresh;               // "Refresh App" instead of "Start Upload"
        std::string title;
        std::string message_start;
    };
    const Case cases[] = {
        {"en", 500, false, "Upload blocked", "The upload service answered HTTP 500 at http://"},
        {"en", 429, false, "Upload blocked", "The upload service answered HTTP 429 at http://"},
        {"en", 404, true, "Connection failed", "The upload service answered HTTP 404 at http://"},
        {"en", std::nullopt, false, "Upload blocked",
         "The upload service cannot be reached at http://127.0.0.1/"},
        {"nl", 500, false, "Upload geblokkeerd",
         "De uploaddienst antwoordde met HTTP 500 op http://"},
        {"nl", std::nullopt, true, "Verbinding mislukt",
         "De uploaddienst is niet bereikbaar op http://127.0.0.1/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.language << " " << c.status.value_or(0)
                                        << (c.refresh ? " refresh" : " upload"));
        fs::remove_all(tmp.path() / "cfg");  // user.ini keeps the language of the case before
        // No status means the unreachable address, so a single field picks both the set-up and the
        // kind of failure.
        start({.reachable = c.status.has_value(),
               .extra_settings = std::string("language = ") + c.language + "\n"});
        // Scripted after start, so the start-up check still succeeds and the failure meets the
        // command. The braces build an array with one object, and each object describes one
        // answer.
        if (c.status)
            server.script("validate", nlohmann::json::array({{{"status", *c.status}}}));
        if (c.refresh)
            app->retry_connection_and_refresh();
        else
            app->upload_now();
        ASSERT_TRUE(settle());
        // Calling back() on an empty list is undefined, so the test must stop here when no notice
        // came.
        ASSERT_FALSE(notifier.notices().empty());
        const Notice last = notifier.notices().back();
        EXPECT_TRUE(last.answer);
        EXPECT_EQ(last.title, c.title);
        // rfind with position 0 looks at the beginning only, so this tests that the message starts
        // with the text.
        EXPECT_EQ(last.message.rfind(c.message_start, 0), 0u) << last.message;
        EXPECT_TRUE(starts_with("--auth-mode").empty()) << "no sign-in window for a busy service";
        EXPECT_TRUE(app->auth_valid()) << "the token stays";
        // The label depends on the language of the case, so either one will do.
        EXPECT_TRUE(tray->find({"Sign Out"}) || tray->find({"Afmelden"}));
        if (std::string(c.language) == "nl") {
            EXPECT_NE(tray->tooltip().find("Laatste upload om: "), std::string::npos)
                << tray->tooltip();
        }
        app.reset();
        server.reset();
    }
}

TEST_F(AppShellTest, ATokenRefusedInATimedCycleShowsTheSignedOutMenuAtOnce) {
    start();
    ASSERT_TRUE(tray->find({"Sign Out"}));
    drop("waiting.pdf");
    // Unlike an HTTP 500, a 401 is a real refusal of the token, and it is what ends the sign-in.
    server.script("validate", nlohmann::json::array({{{"status", 401}}}));
    app->upload_scheduler().run_upload_cycle(false);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(app->auth_valid());
    EXPECT_EQ(tray->top_labels(), (Labels{"Not signed in", "Sign In", "Open Upload Location",
                                          "Other Locations", "Settings", "Exit"}));
    ASSERT_FALSE(notifier.notices().empty());
    EXPECT_EQ(notifier.notices().back().title, "Sign-in required");
    EXPECT_TRUE(fs::exists(uploads() / "waiting.pdf")) << "the file waits for the sign-in";
}

// "Start Upload" says what happened when the cycle itself could not send: never "Nothing to
// upload" or a failed file that does not exist.
TEST_F(AppShellTest, StartUploadThatCouldNotSendSaysWhy) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string title;
        std::string message_start;
    };
    const Case cases[] = {
        {"the service fails inside the cycle",
         [&] {
             // Two answers, used in turn: the click's own check gets 200 and goes ahead, then the
             // check inside the cycle gets 503.
             server.script("validate",
                           nlohmann::json::array({{{"status", 200}}, {{"status", 503}}}));
         },
         "Upload blocked", "The upload service answered HTTP 503 at http://"},
        {"the base folder became a file",
         [&] {
             // A file now stands where the base folder was, so no folder can be made or read below
             // it.
             fs::remove_all(root());
             test::write_file(root(), "not a folder");
         },
         "Upload could not run", "Cannot use the folder "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left a plain file at this path. On the first pass there is
        // nothing to remove, which is no error.
        fs::remove_all(root());
        start();
        drop("waiting.pdf");
        const std::string tooltip_before = tray->tooltip();
        // Comes after start and drop, so the shell begins healthy with one file waiting and the
        // trouble meets the upload alone.
        c.arrange();
        app->upload_now();
        ASSERT_TRUE(settle());
        const Notice last = notifier.notices().back();
        EXPECT_TRUE(last.answer);
        EXPECT_EQ(last.title, c.title);
        EXPECT_EQ(last.message.rfind(c.message_start, 0), 0u) << last.message;
        EXPECT_NE(tray->tooltip().find("Last Upload: -"), std::string::npos)
            << "nothing was delivered: " << tray->tooltip();
        app.reset();
        server.reset();
    }
}

// The service holds its answer back: meanwhile the hover text and the menu's first line tell
// how far the run has come, and the usual hover text returns when it ends.
TEST_F(AppShellTest, TheHoverTextAndStatusLineFollowARunningUpload) {
    start();
    // 3 MB and 2 MB, which gives the "5 of 5 MB" expected below once both files are sent.
    drop("one.pdf", std::string(3 * 1024 * 1024, 'a'));
    drop("two.pdf", std::string(2 * 1024 * 1024, 'b'));
    // The three-second delay keeps the run in the state where both files are out but not yet
    // acknowledged, long enough for the loop below to see it.
    server.script("upload", nlohmann::json::array({{{"delay_ms", 3000}}}));
    // The cycle does not return before the upload ends, so it needs its own thread while this one
    // watches.
    std::thread cycle([&] { app->upload_scheduler().run_upload_cycle(false); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string hover;
    Labels during;
    // The hover text and the menu follow the same progress, each in its own step.
    while (std::chrono::steady_clock::now() < deadline) {
        hover = tray->tooltip();
        during = tray->top_labels();
        if (hover.rfind("Uploading 2 of 2", 0) == 0 && !during.empty() &&
            during.front().rfind("Uploading 2 of 2", 0) == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Must come before the first ASSERT: leaving the test with a thread still joinable would end
    // the whole program.
    cycle.join();
    EXPECT_EQ(hover, "Uploading 2 of 2 files (5 of 5 MB)");
    ASSERT_FALSE(during.empty());
    EXPECT_EQ(during.front(), "Uploading 2 of 2 files");
    EXPECT_EQ(tray->tooltip().rfind("Uploading", 0), std::string::npos) << tray->tooltip();
    EXPECT_NE(tray->top_labels().front().rfind("Uploading", 0), 0u);
}

TEST_F(AppShellTest, ManualUploadOutcomesNotifyWithTheirCounts) {
    struct Case {
        int good;
        int bad;
        std::string title;
        std::string message;
        std::string console;
    };
    // The cases without failures stand first. Failed files stay waiting from case to case and keep
    // the status at "error", so a clean case after a failed one could not expect "idle". The
    // counts in the messages still concern just the current run.
    const Case cases[] = {
        {0, 0, "Nothing to upload", "No files found to upload.", "No files found to upload"},
        {3, 0, "Upload complete", "3 file(s) uploaded successfully.",
         "Upload successful - 3 files"},
        {0, 2, "Upload error", "The upload failed. Failed files will be retried.",
         "Upload failed - 2 files"},
        {3, 2, "Upload partly complete", "Uploaded: 3, failed: 2. Failed files will be retried.",
         "Partial upload - Success: 3, Failed: 2"},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.console);
        server.reset();
        // Repeated after each reset. Names beginning with "bad" are refused, so a file's name
        // decides its outcome.
        server.reject("bad*");
        // Clears what is left in the upload folder, so the counts come from this case's files
        // alone.
        fs::remove_all(uploads());
        for (int i = 0; i < c.good; ++i)
            drop("good" + std::to_string(i) + ".pdf");
        for (int i = 0; i < c.bad; ++i)
            drop("bad" + std::to_string(i) + ".pdf");
        app->upload_now();
        ASSERT_TRUE(settle());
        const Notice last = notifier.notices().back();
        EXPECT_EQ(last.title, c.title);
        EXPECT_EQ(last.message, c.message);
        EXPECT_NE(console_text().find(c.console), std::string::npos);
        EXPECT_EQ(tray->statuses().back(), c.bad > 0 ? "error" : "idle")
            << "the error picture stays while failed files wait";
        EXPECT_TRUE(last.answer);
        EXPECT_NE(tray->tooltip().find("Last Upload: "), std::string::npos);  // finished form
    }
    // The whole history is searched because "uploading" lasts only while a run is on and is gone
    // again by the time settle returns.
    const Labels statuses = tray->statuses();
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "uploading"), statuses.end());
    // A partly failed upload asks for a look, a wholly failed one is an error.
    EXPECT_EQ(notifier.notices().back().level, "warn");
    EXPECT_TRUE(notifier.has_title("Upload error"));
}

TEST_F(AppShellTest, SignInChildIsThisExecutableWithTheConfigFile) {
    start({.signed_in = false});
    app->windows().open_sign_in();
    const auto started = starts_with("--auth-mode");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, executable());
    ASSERT_EQ(started[0].arguments.size(), 3u);
    EXPECT_EQ(started[0].arguments[1], "--config");
    // A relative path would depend on the child's working folder.
    EXPECT_TRUE(fs::path(started[0].arguments[2]).is_absolute());
    EXPECT_EQ(fs::path(started[0].arguments[2]).filename(), "config.ini");

    // The executable replaced under us: the launch is refused with a note, nothing started.
    started[0].child->exit();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(notifier.has_title("Sign-in required"));
    fs::remove(executable());
    app->windows().open_sign_in();
    // Still the one start from above: the second request added none.
    EXPECT_EQ(starts_with("--auth-mode").size(), 1u);
    EXPECT_NE(console_text().find("Sign-in window unavailable"), std::string::npos);
}

TEST_F(AppShellTest, AnUpdateFoundWhileTheSignInWindowIsUpIsAnnouncedWhenItCloses) {
    start({.platform = "windows", .with_update_client = true});
    // Set on the stub after start, so the menu was built without an update and the check below is
    // the first to find one.
    update_client->found = PendingUpdate{"1.3.0", "https://downloads.vorsel.example/y.exe"};
    update_client->evaluation.available = true;
    app->windows().open_sign_in();
    // Finds the update while the sign-in window is open, so nothing may start yet; the shell has
    // to remember it.
    app->upload_scheduler().run_update_check();
    EXPECT_TRUE(starts_with("--update-mode").empty());
    EXPECT_EQ(update_client->announced, 0) << "not recorded as announced while not shown";
    starts_with("--auth-mode")[0].child->exit();
    ASSERT_TRUE(window_started("--update-mode"));
    EXPECT_EQ(starts_with("--update-mode").size(), 1u);
}

TEST_F(AppShellTest, OneWindowBlocksAnother) {
    start({.platform = "windows",
           .with_update_client = true,
           .cached_update = PendingUpdate{"1.2.0", "https://downloads.vorsel.example/x.exe"}});
    // Sign-in open: a second sign-in brings the open window to the front instead; the update
    // window is refused.
    app->windows().open_sign_in();
    app->windows().open_sign_in();
    EXPECT_NE(console_text().find("Auth dialog already open"), std::string::npos);
    // last_child is the sign-in window here. The second request reached it as a call to the front
    // rather than as a new process.
    EXPECT_EQ(processes->last_child()->front_requests(), 1);
    {
        // Captures the log for this one call, so a line from earlier or later cannot satisfy the
        // check.
        test::LogCapture logs;
        app->offer_update();
        EXPECT_TRUE(
            logs.contains("Update dialog spawn blocked: auth dialog subprocess is running"));
    }
    EXPECT_EQ(processes->starts().size(), 1u);
    // A sign-out may run beside the sign-in, but not twice.
    app->windows().open_sign_out();
    app->windows().open_sign_out();
    EXPECT_NE(console_text().find("Signout dialog already open"), std::string::npos);
    EXPECT_EQ(starts_with("--signout-mode").size(), 1u);
    EXPECT_EQ(starts_with("--signout-mode")[0].child->front_requests(), 1);

    // Both windows close here; the refused update is waiting for the sign-in window to go.
    starts_with("--signout-mode")[0].child->exit();
    starts_with("--auth-mode")[0].child->exit();
    ASSERT_TRUE(window_started("--update-mode"));
    // The update refused while the sign-in window was up opens once it has closed; while it
    // is open the sign-in is refused, without a notification.
    const auto notices_before = notifier.notices().size();
    const auto update = starts_with("--update-mode");
    ASSERT_EQ(update.size(), 1u);
    ASSERT_EQ(update[0].arguments.size(), 3u);
    // The child is told the update through a file, and its path is the third argument.
    const fs::path info = update[0].arguments[2];
    EXPECT_EQ(info.filename().string().rfind("quibex_update_", 0), 0u);
    // Compared as exact text, so the key order and the blank after each colon matter, not only the
    // values.
    EXPECT_EQ(test::read_file(info),
              R"({"version": "1.2.0", "downloadUrl": "https://downloads.vorsel.example/x.exe"})");
    // No real child runs here to deal with the file, so the test removes it.
    fs::remove(info);
    app->windows().open_sign_in();
    EXPECT_NE(console_text().find("Update dialog is open - skipping auth dialog"),
              std::string::npos);
    EXPECT_EQ(starts_with("--auth-mode").size(), 1u);
    EXPECT_EQ(notifier.notices().size(), notices_before);
    update[0].child->exit();
}

TEST_F(AppShellTest, SignInChildEndingRevalidatesAndRefreshesTheMenu) {
    start({.signed_in = false});
    app->windows().open_sign_in();
    // The window saves a token the service knows, as a real sign-in would.
    tokens->save(server.create_token());
    // The end of the child is the signal to look again: the shell reads the token store and asks
    // the service.
    processes->last_child()->exit();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(app->auth_valid());
    EXPECT_TRUE(notifier.has_title("Signed in"));
    EXPECT_TRUE(tray->find({"Start Upload"}));
    EXPECT_NE(console_text().find("Auth subprocess finished. Token valid: True (Reachable: True)"),
              std::string::npos);
    EXPECT_EQ(timers->pending(), 1);  // the reminder was restarted
}

TEST_F(AppShellTest, ReminderOpensTheSignInWindowInVirtualTime) {
    start({.signed_in = false, .extra_settings = "auth_reprompt_interval = 5m\n"});
    app->reminder().restart();
    // "5m" is 300 seconds. After 299 nothing may have happened, and one more second makes the
    // reminder fire.
    EXPECT_EQ(timers->next_delay(), 300s);
    timers->advance(299s);
    EXPECT_TRUE(processes->starts().empty());
    timers->advance(1s);
    EXPECT_EQ(starts_with("--auth-mode").size(), 1u);
    // The window is still open at the next tick: only the note.
    timers->advance(300s);
    EXPECT_EQ(starts_with("--auth-mode").size(), 1u);
    EXPECT_NE(console_text().find("Auth dialog already open"), std::string::npos);
    EXPECT_EQ(timers->pending(), 1);

    // "Never" cancels the pending timer and starts none.
    ASSERT_TRUE(tray->click({"Settings", "Never"}));
    EXPECT_EQ(timers->pending(), 0);
    // The end of a sign-in window normally restarts the reminder. With "Never" chosen, the count
    // must stay at 0 even then.
    processes->last_child()->exit();
    ASSERT_TRUE(settle());
    EXPECT_EQ(timers->pending(), 0);
}

TEST_F(AppShellTest, OpenFolderUsesTheUploadRoot) {
    // The configured base folder is the FTPS folder inside root. The shell must take its parent as
    // the upload root, so "backup" is expected beside FTPS and not in it.
    start({.base_dir = (tmp.path() / "root" / "FTPS").string()});
    app->open_folder("backup");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], root() / "backup");
    EXPECT_TRUE(fs::is_directory(root() / "backup"));
    // Without a name the command opens the upload folder itself.
    app->open_folder();
    EXPECT_EQ(opened.back(), uploads());
}

TEST_F(AppShellTest, TogglesReportAndRebuildTheMenu) {
    start();
    // The entry's label names what a click will do, so it changes to the opposite after each click
    // and the old path is no longer found.
    ASSERT_TRUE(tray->click({"Settings", "Start at Sign-In"}));
    EXPECT_TRUE(platform->is_autostart_enabled());
    EXPECT_TRUE(tray->find({"Settings", "Don't Start at Sign-In"}));
    ASSERT_TRUE(tray->click({"Settings", "Disable Auto Upload"}));
    EXPECT_FALSE(app->upload_scheduler().schedule_enabled());
    EXPECT_TRUE(tray->find({"Settings", "Enable Auto Upload"}));
    // The notice may be delivered by another thread, so the last one is known only after this.
    ASSERT_TRUE(settle());
    EXPECT_EQ(notifier.notices().back().message, "Automatic uploads are off.");
}

TEST_F(AppShellTest, WithoutItsProgramTheUpdateWindowOpensHereAndExitClosesIt) {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<PendingUpdate> shown;
    bool closed = false;
    customize = [&](AppOptions& options) {
        // Plays a window that blocks its caller: it reports the update, then waits until the close
        // function is called. The wait releases the mutex, without which closing could never get
        // it.
        options.show_update_window = [&](const InProcessUpdateWindow& window) {
            std::unique_lock lock(mutex);
            shown = window.update;
            changed.notify_all();
            changed.wait(lock, [&] { return closed; });
        };
        options.close_update_window = [&] {
            std::lock_guard lock(mutex);
            closed = true;
            changed.notify_all();
        };
    };
    start({.platform = "windows",
           .with_update_client = true,
           .cached_update = PendingUpdate{"1.2.0", "https://downloads.vorsel.example/x.exe"}});
    // Removed after start, so no child can be launched and the shell has to show the window in its
    // own process.
    fs::remove(executable());
    // offer_update does not return while the window is open, so it runs beside the test.
    std::thread launcher([this] { app->offer_update(); });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return shown.has_value(); }));
    }
    EXPECT_EQ(shown->version, "1.2.0");
    {
        test::LogCapture logs;
        app->windows().open_sign_in();
        EXPECT_TRUE(logs.contains("Auth dialog spawn blocked: update dialog is open"));
    }
    EXPECT_TRUE(processes->starts().empty()) << "no child, no info file";
    ASSERT_TRUE(tray->click({"Exit"}));
    // Returns only if Exit really closed the window; otherwise the launcher would still be
    // waiting.
    launcher.join();
    EXPECT_TRUE(closed);
    EXPECT_NE(console_text().find("Closing in-process update dialog..."), std::string::npos);
}

TEST_F(AppShellTest, ExitEndsTheSessionAndKillsAWindowThatIgnoresTheRequest) {
    start({.signed_in = false});
    app->windows().open_sign_in();
    auto child = processes->last_child();
    // The child takes the polite request and stays, which forces the shell to its second step, the
    // kill.
    child->ignore_termination = true;
    tokens->save(server.create_token());  // signed in meanwhile: Exit must sign out
    // Makes the running shell pick up the token that was saved behind its back.
    app->config().load_config();
    ASSERT_TRUE(tray->click({"Exit"}));
    EXPECT_TRUE(tray->stopped());
    EXPECT_FALSE(app->running());
    ASSERT_TRUE(settle());
    EXPECT_TRUE(child->killed());
    EXPECT_GE(child->termination_requests(), 1);
    EXPECT_NE(console_text().find("Auth dialog still running - killing"), std::string::npos);
    bool deactivated = false;
    for (const auto& r : server.requests())
        deactivated |=
            r["path"].get<std::string>().find("/api/sessions/deactivate") != std::string::npos;
    EXPECT_TRUE(deactivated);
    EXPECT_TRUE(exits.empty());  // the tray loop ends; the process is not cut short
}

TEST_F(AppShellTest, TrayClosedFromOutsideEndsItsWindowsButKeepsTheSession) {
    start();
    app->windows().open_sign_in();
    auto child = processes->last_child();
    // The fake tray's loop returns at once: the tray was closed by another program (the setup
    // program before it replaces our files), not through Exit.
    EXPECT_EQ(app->run(), 0);
    ASSERT_TRUE(settle());
    EXPECT_GE(child->termination_requests(), 1);
    EXPECT_NE(console_text().find("App stopped"), std::string::npos);
    // Looks at the requests since the server started; none may be a sign-out.
    for (const auto& r : server.requests())
        EXPECT_EQ(r["path"].get<std::string>().find("/api/sessions/deactivate"), std::string::npos)
            << "the user stays signed in";
    EXPECT_TRUE(exits.empty());
}

// Searches within the path, so the prefix of the base address makes no difference. It sees what
// the server has journaled since its last reset.
bool deactivate_requested(test::DevServer& server) {
    for (const auto& r : server.requests())
        if (r["path"].get<std::string>().find("/api/sessions/deactivate") != std::string::npos)
            return true;
    return false;
}

// A logout sends SIGTERM (or SIGHUP): the session stays for the next login, as the Windows
// session end keeps it. Ctrl-C in a terminal is the user's own Exit.
TEST_F(AppShellTest, SignalsEndTheProcessAtOnceAndOnlyCtrlCEndsTheSession) {
    struct Case {
        int signal_number;
        bool session_ended;
    };
    // 15 is SIGTERM, 1 is SIGHUP and 2 is SIGINT, the signal Ctrl-C sends.
    const Case cases[] = {{15, false}, {1, false}, {2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal_number);
        start();
        // Drops the requests of the start-up and of the case before, so a sign-out from an earlier
        // case is not counted here.
        server.reset();
        exits.clear();
        // Gives the shell an open window, so the test can see that the signal also asks a child to
        // end.
        app->windows().open_sign_out();
        // Calls the handler directly; no signal is sent to the test program.
        app->on_termination_signal(c.signal_number);
        EXPECT_EQ(exits, std::vector<int>{0});
        EXPECT_EQ(processes->last_child()->termination_requests(), 1);
        EXPECT_NE(console_text().find("Received signal " + std::to_string(c.signal_number) +
                                      ", shutting down..."),
                  std::string::npos);
        EXPECT_EQ(timers->pending(), 0);
        ASSERT_TRUE(settle());
        EXPECT_EQ(deactivate_requested(server), c.session_ended);
        if (!c.session_ended) {
            EXPECT_FALSE(app->config().token().empty()) << "the token is kept for the next login";
        }
        app.reset();
    }
}

// Whatever the service or the desktop's notice service does, the tray's own thread returns
// from a command at once; what waits, waits elsewhere.
TEST_F(AppShellTest, CommandsReturnAtOnceWhileTheServiceOrTheNoticeServiceStalls) {
    struct Case {
        std::string command;
        std::string stalled;  // a devserver endpoint, or "notices"
        std::function<void()> run;
    };
    const Case cases[] = {
        {"Start Upload", "validate", [this] { app->upload_now(); }},
        {"Refresh App", "validate", [this] { app->retry_connection_and_refresh(); }},
        {"Exit", "deactivate", [this] { EXPECT_TRUE(tray->click({"Exit"})); }},
        {"Disable Auto Upload", "notices",
         [this] {
             EXPECT_TRUE(tray->click({"Settings", "Disable Auto Upload"}));
         }},
        {"Start at Sign-In", "notices",
         [this] {
             EXPECT_TRUE(tray->click({"Settings", "Start at Sign-In"}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + " with " + c.stalled + " stalled");
        start();
        if (c.stalled == "notices")
            notifier.hold();
        else
            server.script(c.stalled, nlohmann::json::array({{{"delay_ms", 1500}}}));
        // The clock starts after the set-up, so just the command is measured.
        const auto before = std::chrono::steady_clock::now();
        c.run();
        EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
        EXPECT_FALSE(tray->top_labels().empty());
        // Has to come before settle: a notice still held would keep the background work from
        // ending. Where nothing was held it changes nothing.
        notifier.let_go();
        ASSERT_TRUE(settle());
        app.reset();
        server.reset();
    }
}

// A service that hangs at start must not keep the user without an icon: the check follows it.
TEST_F(AppShellTest, TheIconComesBeforeTheStartUpCheck) {
    // Skips the check in start, because run is expected to make it here.
    start({.checked = false});
    server.script("validate", nlohmann::json::array({{{"delay_ms", 1500}}}));
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(app->run(), 0);  // the fake tray's loop returns at once
    EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
    EXPECT_TRUE(app->presenter().icon_shown());
    // The delayed check is still under way when run returns, so the test waits for it before
    // taking things down.
    ASSERT_TRUE(settle());
}

TEST_F(AppShellTest, OneWindowOfEachKindEvenWhenTwoAskAtOnce) {
    start({.signed_in = false});
    // A reminder tick and a click at the same moment; a real start takes a while.
    processes->start_time = 100ms;
    std::thread tick([this] { app->windows().open_sign_in(); });
    app->windows().open_sign_in();
    tick.join();
    EXPECT_EQ(starts_with("--auth-mode").size(), 1u);
    // The open window's monitor counts as background work, so settle would time out if the child
    // did not end first.
    processes->last_child()->exit();
    ASSERT_TRUE(settle());
    app.reset();

    start({.platform = "windows",
           .with_update_client = true,
           .cached_update = PendingUpdate{"1.2.0", "https://downloads.vorsel.example/x.exe"}});
    app->offer_update();
    app->offer_update();
    // The process list still holds the sign-in start from the first half, so the starts are
    // counted by mode.
    EXPECT_EQ(starts_with("--update-mode").size(), 1u);
    EXPECT_NE(console_text().find("Update dialog already open"), std::string::npos);
    fs::remove(starts_with("--update-mode")[0].arguments[2]);
    processes->last_child()->exit();
    ASSERT_TRUE(settle());
}

}  // namespace
}  // namespace quibex
