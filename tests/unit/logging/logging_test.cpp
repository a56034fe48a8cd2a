/*
 * Checks the log file that init_logging sets up: its name and line format, the removal of old
 * files, and the fallback to standard error. The fixture builds a ConfigStore on fake platform and
 * token objects, and its log_dir() is handed to init_logging together with a fixed clock. Logging
 * state outlives a single test within the process, so the date each test passes in matters.
 */
#include <gtest/gtest.h>

#include <regex>

#include "config/config_store.h"
#include "fakes/fake_platform_manager.h"
#include "fakes/fake_token_store.h"
#include "logging/init_logging.h"
#include "logging/log.h"
#include "temp_dir.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// Returns the same instant on every call, which makes the date in the log file name predictable.
class FixedClock final : public Clock {
  public:
    explicit FixedClock(system_clock::time_point t) : t_(t) {}
    system_clock::time_point now() const override { return t_; }

  private:
    system_clock::time_point t_;
};

class LoggingTest : public ::testing::Test {
  protected:
    std::unique_ptr<ConfigStore> make_store(const fs::path& root) {
        ConfigOptions options;
        options.platform_manager = std::make_shared<FakePlatformManager>(root);
        options.token_store = std::make_shared<FakeTokenStore>();
        options.config_file = root / "core" / "config.ini";
        options.packaged = true;
        // Reports every environment variable as unset, so settings of the machine running the
        // tests cannot reach the store through this hook.
        options.getenv = [](const std::string&) { return std::nullopt; };
        return std::make_unique<ConfigStore>(options);
    }
    test::TempDir tmp;
};

TEST_F(LoggingTest, DailyFileWithUtcDateAndLineFormat) {
    auto store = make_store(tmp.path());
    // 00:30 UTC on 2 March: the file carries that UTC date whatever the local date is.
    const auto when = sys_days{year{2026} / March / 2} + minutes(30);
    const fs::path file = init_logging(store->log_dir(), FixedClock(when));
    EXPECT_EQ(file, tmp.path() / "config" / "Vorsel Quibex" / "logs" / "quibex-2026-03-02.log");

    log::debug("invisible debug line");
    log::warning("something odd");
    log::info("multi\nline");
    std::string text = test::read_file(file);
    // Lines end in CR LF on Windows, as text files do there.
    std::erase(text, '\r');
    EXPECT_EQ(text.find("invisible"), std::string::npos);
    // The date and time are matched by shape only; the fixed clock is checked through the file
    // name above.
    EXPECT_TRUE(std::regex_search(
        text, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} - INFO - Logging initialized\n)")))
        << text;
    EXPECT_NE(text.find(" - WARNING - something odd\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" - INFO - multi\nline\n"), std::string::npos);

    // A second call on the same UTC day attaches nothing and logs nothing.
    const auto before = test::read_file(file);
    // 00:30 plus five hours is 05:30, still 2 March in UTC.
    init_logging(store->log_dir(), FixedClock(when + hours(5)));
    EXPECT_EQ(test::read_file(file), before);
}

TEST_F(LoggingTest, PurgesLogFilesOlderThanThirtyDays) {
    auto store = make_store(tmp.path());
    const fs::path logs = tmp.path() / "config" / "Vorsel Quibex" / "logs";
    const auto now = system_clock::now();
    struct Case {
        const char* name;
        int age_days;
        bool kept;
    };
    // The pairs sit on both sides of the limit, at 31 and 29 days. other.log goes although it
    // lacks the quibex prefix, while notes.txt stays at 90 days, so the extension decides and not
    // the name.
    const Case cases[] = {
        {"quibex-old.log", 31, false},
        {"other.log", 45, false},
        {"quibex-recent.log", 29, true},
        {"notes.txt", 90, true},
    };
    for (const auto& c : cases) {
        test::write_file(logs / c.name, "x");
        // Ages are set through the modification time, counted back from the same `now` that the
        // clock reports below.
        fs::last_write_time(logs / c.name,
                            fs::file_time_type::clock::from_sys(now - days(c.age_days)));
    }
    init_logging(store->log_dir(), FixedClock(now));
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(logs / c.name), c.kept) << c.name;
}

TEST_F(LoggingTest, UnwritableFolderFallsBackToStandardError) {
    auto store = make_store(tmp.path());
    // "logs" is a plain file, so the folder cannot be made; the working folder is /proc, where
    // not even root may create a file. Nothing is left but the console.
    test::write_file(tmp.path() / "config" / "Vorsel Quibex" / "logs", "in the way");
    // The working folder belongs to the whole process, so it is restored before the checks run.
    const fs::path cwd_before = fs::current_path();
    fs::current_path("/proc");
    testing::internal::CaptureStderr();
    // Another day than the purge test uses, because a repeated call on the same day would attach
    // nothing.
    const fs::path file =
        init_logging(store->log_dir(), FixedClock(system_clock::now() + days(400)));
    log::warning("to the console");
    const std::string err = testing::internal::GetCapturedStderr();
    fs::current_path(cwd_before);
    EXPECT_TRUE(file.empty());
    EXPECT_NE(err.find(" - WARNING - to the console"), std::string::npos) << err;
}

}  // namespace
}  // namespace quibex
