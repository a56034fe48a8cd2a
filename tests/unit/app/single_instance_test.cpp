#include <gtest/gtest.h>

#include "app/single_instance.h"
#include "child_process.h"
#include "platform/process_info.h"
#include "temp_dir.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;

class SingleInstanceTest : public ::testing::Test {
  protected:
    SingleInstance guard() {
        return SingleInstance("VorselQuibex", [this] { return tmp.path(); });
    }
    fs::path lock() const { return tmp.path() / "VorselQuibex.lock"; }
    std::string own_pid() const { return std::to_string(platform::current_process_id()); }
    test::TempDir tmp;
};

TEST_F(SingleInstanceTest, AcquireWritesThePidAndReleaseRemovesTheFile) {
    {
        SingleInstance g("VorselQuibex", [this] { return tmp.path(); });
        ASSERT_TRUE(g.acquire());
        EXPECT_EQ(test::read_file(lock()), own_pid());
        SingleInstance second("VorselQuibex", [this] { return tmp.path(); });
        EXPECT_FALSE(second.acquire()) << "this process runs, so its lock is live";
        second.release();
        EXPECT_TRUE(fs::exists(lock())) << "a guard that did not acquire leaves the file alone";
    }
    EXPECT_FALSE(fs::exists(lock()));
}

TEST_F(SingleInstanceTest, LiveOwnerRefusesStaleOrInvalidLockIsTakenOver) {
    test::ChildProcess live(test::sleep_command(60));
    test::ChildProcess dead(test::exit_command());
    dead.kill_and_wait();

    struct Case {
        std::string content;
        bool acquired;
    };
    const Case cases[] = {
        {std::to_string(live.pid()), false},
        {"  " + std::to_string(live.pid()) + "\n", false},
        {std::to_string(dead.pid()), true},
        {"", true},
        {"letters", true},
        {"0", true},
        {"-5", true},
    };
    for (const auto& c : cases) {
        test::write_file(lock(), c.content);
        SingleInstance g("VorselQuibex", [this] { return tmp.path(); });
        EXPECT_EQ(g.acquire(), c.acquired) << "'" << c.content << "'";
        EXPECT_EQ(test::read_file(lock()), c.acquired ? own_pid() : c.content);
        g.release();
        fs::remove(lock());
    }
}

}  // namespace
}  // namespace quibex
