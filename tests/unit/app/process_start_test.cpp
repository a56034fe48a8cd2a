#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#endif

#include <chrono>
#include <fstream>
#include <thread>

#include "app/single_instance.h"
#include "child_process.h"
#include "temp_dir.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;

// The real executable, in a private HOME (LOCALAPPDATA on Windows) so that no real folder or
// keyring is touched.
class ProcessStartTest : public ::testing::Test {
  protected:
    test::CommandResult run(std::vector<std::string> args) {
        args.insert(args.begin(), QUIBEX_EXE);
        auto result = test::run_command(
            args,
            {"HOME=" + tmp.path().string(), "XDG_CONFIG_HOME=" + (tmp.path() / "xdg").string(),
             "QUIBEX_TOKEN_STORE=file", "LOCALAPPDATA=" + (tmp.path() / "local").string(),
             "DISPLAY=", "WAYLAND_DISPLAY="});
        // The Windows console ends its lines with CR LF.
        std::erase(result.output, '\r');
        return result;
    }
    fs::path user_dir() const {
#ifdef _WIN32
        // The Windows build runs as an installed program: core/ lies beside the executable.
        return tmp.path() / "local" / "Programs" / "Vorsel Quibex";
#else
        return tmp.path() / "xdg" / "Vorsel Quibex";
#endif
    }
    test::TempDir tmp;
};

TEST_F(ProcessStartTest, UpdateModeWithoutInfoFileExitsWithOne) {
    for (auto args : {std::vector<std::string>{"--update-mode"},
                      std::vector<std::string>{"--update-mode", "--info-file"}}) {
        auto result = run(args);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_NE(result.output.find("Error: --info-file parameter required"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(user_dir())) << "no configuration is touched before the mode decision";
}

#ifndef _WIN32
TEST_F(ProcessStartTest, UpdateModeOnLinuxPointsToThePackageManager) {
    const fs::path info = tmp.path() / "quibex_update_abc.json";
    std::ofstream(info) << R"({"version": "1.2.0", "downloadUrl": "https://h/software/a.exe"})";
    auto result = run({"--update-mode", "--info-file", info.string()});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_NE(result.output.find("updates come through the system's package manager"),
              std::string::npos)
        << result.output;
    EXPECT_TRUE(fs::exists(info)) << "the file belongs to no window here";
}
#else
TEST_F(ProcessStartTest, UpdateWindowProcessRefusesInfoFilesItCannotUse) {
    const fs::path missing = tmp.path() / "quibex_update_missing.json";
    auto result = run({"--update-mode", "--info-file", missing.string()});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_NE(result.output.find("Missing info file: " + missing.string()), std::string::npos)
        << result.output;

    // Unreadable records end the process with the failure line; the file stays for a look.
    struct Case {
        const char* content;
        const char* error;
    } cases[] = {{"{not json", "parse error"},
                 {"[\"1.2.0\"]", "update info is not a JSON object"},
                 {"", "parse error"}};
    for (const auto& c : cases) {
        const fs::path info = tmp.path() / "quibex_update_bad.json";
        std::ofstream(info, std::ios::binary) << c.content;
        result = run({"--update-mode", "--info-file", info.string()});
        EXPECT_EQ(result.exit_code, 0) << c.content;
        EXPECT_NE(result.output.find("Update dialog execution failed: "), std::string::npos)
            << result.output;
        EXPECT_NE(result.output.find(c.error), std::string::npos) << result.output;
        EXPECT_TRUE(fs::exists(info));
    }
}
#endif

TEST_F(ProcessStartTest, AuthModeWinsOverUpdateMode) {
#ifdef _WIN32
    // The Win32 sign-in window would open and wait for a user wherever the prefix has a
    // desktop; the parser's table (CommandLineTest) holds the precedence on both systems.
    GTEST_SKIP() << "the sign-in window waits for a user here";
#endif
    auto result = run({"--update-mode", "--auth-mode"});
    EXPECT_NE(result.output.find("Running in auth-mode (dialog only)"), std::string::npos)
        << result.output;
    EXPECT_EQ(result.output.find("update-mode"), std::string::npos);
}

TEST_F(ProcessStartTest, SelfTestWithoutReportPathOrDisplayFailsClearlyWithoutTouchingAnything) {
    auto no_path = run({"--self-test-ui"});
    EXPECT_EQ(no_path.exit_code, 2);
    EXPECT_NE(no_path.output.find("Usage: --self-test-ui <report file>"), std::string::npos)
        << no_path.output;
#ifndef _WIN32
    // No display in this environment: the toolkit check fails and no report is written.
    const fs::path report = tmp.path() / "report.json";
    auto no_display = run({"--self-test-ui", report.string()});
    EXPECT_NE(no_display.exit_code, 0);
    EXPECT_NE(no_display.output.find("no display"), std::string::npos) << no_display.output;
    EXPECT_FALSE(fs::exists(report));
#endif
    EXPECT_FALSE(fs::exists(user_dir())) << "the self-test reads no user settings";
}

#ifndef _WIN32
// Qt is a module loaded when a window or the tray is first needed: a command-line mode never
// pays for it, and a tray without the module says what is missing.
TEST_F(ProcessStartTest, TheWindowToolkitIsLoadedOnlyWhereAWindowIsShown) {
    const std::vector<std::string> env = {"HOME=" + tmp.path().string(),
                                          "XDG_CONFIG_HOME=" + (tmp.path() / "xdg").string(),
                                          "QUIBEX_TOKEN_STORE=file", "LD_DEBUG=files"};
    const auto receipts = test::run_command({QUIBEX_EXE, "--receipts"}, env);
    EXPECT_EQ(receipts.exit_code, 0) << receipts.output;
    EXPECT_EQ(receipts.output.find("libQt6"), std::string::npos) << "Qt loaded by --receipts";

    // The executable alone, without the module beside it or an installed one.
    const fs::path lone = tmp.path() / "bin" / "vorsel-quibex";
    fs::create_directories(lone.parent_path());
    fs::copy_file(QUIBEX_EXE, lone);
    const auto tray = test::run_command(
        {lone.string()},
        {"HOME=" + tmp.path().string(), "XDG_CONFIG_HOME=" + (tmp.path() / "xdg").string(),
         "QUIBEX_TOKEN_STORE=file", "DISPLAY=:97", "WAYLAND_DISPLAY="});
    EXPECT_EQ(tray.exit_code, 2);
    EXPECT_NE(tray.output.find("System tray unavailable: the window toolkit is not installed"),
              std::string::npos)
        << tray.output;
    EXPECT_NE(tray.output.find("--headless"), std::string::npos) << tray.output;
}
#endif

TEST_F(ProcessStartTest, FirstStartCreatesUserFileAndRefusesWhileAnotherInstanceRuns) {
#ifdef _WIN32
    // A Wine prefix that another test gave a desktop would let the tray run for good: the first
    // start is made by a mode that ends by itself.
    auto first = run({"--upload-now"});
    EXPECT_TRUE(fs::exists(user_dir() / "user.ini")) << first.output;
#else
    // No display here (and none in the environment the test gives): the tray run says what is
    // missing and fails, after the user file was made and with the lock released.
    auto first = run({});
    EXPECT_EQ(first.exit_code, 2) << first.output;
    EXPECT_NE(first.output.find("--headless"), std::string::npos) << first.output;
    EXPECT_TRUE(fs::exists(user_dir() / "user.ini"));
#endif
    EXPECT_FALSE(fs::exists(user_dir() / "VorselQuibex.lock")) << "released on exit";

    // This test holds the lock as a running tray would.
    SingleInstance other("VorselQuibex", [this] { return user_dir(); });
    ASSERT_TRUE(other.acquire());
    const std::string content = test::read_file(user_dir() / "VorselQuibex.lock");
    auto second = run({});
    EXPECT_EQ(second.exit_code, 0);
    EXPECT_NE(second.output.find(" Vorsel Quibex is already running!\n"
                                 "   Check your system tray for the existing instance.\n"),
              std::string::npos)
        << second.output;
    EXPECT_EQ(test::read_file(user_dir() / "VorselQuibex.lock"), content);
}

TEST_F(ProcessStartTest, UnusableBaseFolderEndsEveryModeInAnOrderlyWay) {
    // A file where the base folder's parent should be: nothing below it can be made.
    const fs::path blocker = tmp.path() / "blocker";
    test::write_file(blocker, "a file, not a folder");
    const std::string ini = "[DIRECTORIES]\nbase_dir = " + (blocker / "root").string() + "\n";
    for (const char* name : {"config.ini", "config_dev.ini"})
        test::write_file(tmp.path() / "core" / name, ini);
    const std::string config = (tmp.path() / "core" / "config.ini").string();
    for (const auto& mode : {std::vector<std::string>{"--upload-now"},
                             std::vector<std::string>{"--headless"}, std::vector<std::string>{}}) {
        auto args = mode;
        args.insert(args.end(), {"--config", config});
        const auto result = run(args);
        const std::string label = mode.empty() ? "tray" : mode.front();
        EXPECT_EQ(result.exit_code, 2) << label << ": " << result.output;
        EXPECT_NE(result.output.find("cannot use the folder " + blocker.string()),
                  std::string::npos)
            << label << ": " << result.output;
        EXPECT_EQ(result.output.find("Upload failed"), std::string::npos) << result.output;
        EXPECT_FALSE(fs::exists(user_dir() / "VorselQuibex.lock")) << label << ": released";
    }
}

TEST_F(ProcessStartTest, ReceiptsArePrintedAsATableOrJsonLinesPastDamagedLines) {
    const fs::path root = tmp.path() / "root";
    const std::string ini = "[DIRECTORIES]\nbase_dir = " + root.string() + "\n";
    for (const char* name : {"config.ini", "config_dev.ini"})
        test::write_file(tmp.path() / "core" / name, ini);
    const std::string config = (tmp.path() / "core" / "config.ini").string();
    const std::string line =
        R"({"time": "2026-12-0%d 09:00:00", "path": "ToVorsel/%s", "size": 2048, "sha256": )"
        R"("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", "batch": 1, )"
        R"("request": 1, "index": 0, "status": 200, "answer": {"success": true}, "kept": "k"})";
    auto receipt = [&](int day, const char* name) {
        std::string text = line;
        text.replace(text.find("%d"), 2, std::to_string(day));
        text.replace(text.find("%s"), 2, name);
        return text + "\n";
    };
    test::write_file(root / "receipts" / "2026-12.jsonl",
                     receipt(1, "a.pdf") + "{\"time\": \"2026-12-01 10:\n" + receipt(3, "b.pdf"));

    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::vector<std::string> shown;
        std::vector<std::string> not_shown;
    };
    const Case cases[] = {
        {{"--receipts"},
         0,
         {"Time", "SHA-256", "ToVorsel/a.pdf", "ToVorsel/b.pdf", "2 KB", "0123456789ab",
          "1 damaged receipt line(s)"},
         {"{"}},
        {{"--receipts", "--since", "2026-12-02", "--json"},
         0,
         {receipt(3, "b.pdf")},
         {"a.pdf", "Time"}},
        {{"--receipts", "--since", "2027-01-01"}, 0, {"No receipts since 2027-01-01"}, {"b.pdf"}},
        {{"--receipts", "--since", "yesterday"}, 2, {"YYYY-MM-DD"}, {"a.pdf"}},
    };
    for (const auto& c : cases) {
        auto args = c.args;
        args.insert(args.end(), {"--config", config});
        const auto result = run(args);
        SCOPED_TRACE(::testing::PrintToString(c.args) + "\n" + result.output);
        EXPECT_EQ(result.exit_code, c.exit_code);
        for (const auto& text : c.shown)
            EXPECT_NE(result.output.find(text), std::string::npos) << text;
        for (const auto& text : c.not_shown)
            EXPECT_EQ(result.output.find(text), std::string::npos) << text;
    }
}

#ifndef _WIN32
// A tray killed with its sign-in or sign-out window open takes the window with it: a leftover
// window would sit on top of the next start's own.
TEST_F(ProcessStartTest, AWindowEndsWhenItsTrayIsKilled) {
    const fs::path pid_file = tmp.path() / "window.pid";
    const fs::path out_file = tmp.path() / "window.out";
    // The shell plays the tray: it starts the window, then becomes a sleep to be killed.
    test::ChildProcess tray(
        {"env", "HOME=" + tmp.path().string(), "XDG_CONFIG_HOME=" + (tmp.path() / "xdg").string(),
         "QUIBEX_TOKEN_STORE=file", "QT_QPA_PLATFORM=offscreen", "QUIBEX_CLASSIC_DIALOGS=1", "sh",
         "-c",
         std::string("'") + QUIBEX_EXE + "' --signout-mode >'" + out_file.string() +
             "' 2>&1 & echo $! > '" + pid_file.string() + "'; exec sleep 60"});
    const auto window_pid = [&] { return std::to_string(std::stol(test::read_file(pid_file))); };
    const auto window_alive = [&] { return ::kill(std::stoi(window_pid()), 0) == 0; };
    for (int i = 0; i < 100 && !fs::exists(pid_file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(pid_file));
    // The window says its mode right after it started watching its tray.
    const auto started = [&] {
        return fs::exists(out_file) &&
               test::read_file(out_file).find("Running in signout-mode") != std::string::npos;
    };
    for (int i = 0; i < 500 && !started(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(window_alive()) << "the window should be up while its tray runs";
    tray.kill_and_wait();
    bool gone = false;
    for (int i = 0; i < 60 && !gone; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The window is not our child: once ended it lingers as a zombie of init's until
        // reaped, which kill(0) still sees; its state says it is dead.
        try {
            gone =
                test::read_file("/proc/" + window_pid() + "/stat").find(") Z") != std::string::npos;
        } catch (const std::runtime_error&) {
            gone = true;  // reaped already
        }
    }
    EXPECT_TRUE(gone) << "the window outlived its tray";
    if (!gone)
        ::kill(std::stoi(window_pid()), SIGKILL);
}
#endif

}  // namespace
}  // namespace quibex
