#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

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

// Only the lock decides: after a reboot the id in a leftover file may well name another live
// process (even one of another user, which signal 0 answers with EPERM).
TEST_F(SingleInstanceTest, LeftoverFileNeverBlocksWhateverItSays) {
    test::ChildProcess live(test::sleep_command(60));
    test::ChildProcess dead(test::exit_command());
    dead.kill_and_wait();
    const std::string contents[] = {
        std::to_string(live.pid()), "1", std::to_string(dead.pid()), "", "letters", "-5",
    };
    for (const auto& content : contents) {
        test::write_file(lock(), content);
        SingleInstance g = guard();
        EXPECT_TRUE(g.acquire()) << "'" << content << "'";
        EXPECT_EQ(test::read_file(lock()), own_pid());
        g.release();
    }
}

#ifndef _WIN32
// The lock goes with its holder however that ends; a SIGKILL leaves the file behind.
TEST_F(SingleInstanceTest, KilledHolderFreesTheLock) {
    const fs::path ready = tmp.path() / "ready";
    // The shell locks, then becomes sleep with the locked descriptor: one process to kill.
    test::ChildProcess holder({"sh", "-c",
                               "exec 9>'" + lock().string() + "' && flock 9 && touch '" +
                                   ready.string() + "' && exec sleep 60"});
    for (int i = 0; i < 500 && !fs::exists(ready); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(ready)) << "the holder never took the lock";
    EXPECT_FALSE(guard().acquire());
    holder.kill_and_wait();
    EXPECT_TRUE(fs::exists(lock()));
    SingleInstance g = guard();
    EXPECT_TRUE(g.acquire());
}
#endif

// A second start tells the holder, which hears it on a thread of its own.
TEST_F(SingleInstanceTest, SecondStartTellsTheHolder) {
    SingleInstance first = guard();
    ASSERT_TRUE(first.acquire());
    std::mutex mutex;
    std::condition_variable told;
    int calls = 0;
    first.listen([&] {
        std::lock_guard l(mutex);
        ++calls;
        told.notify_all();
    });
    SingleInstance second = guard();
    ASSERT_FALSE(second.acquire());
    EXPECT_TRUE(second.tell_owner());
    std::unique_lock l(mutex);
    EXPECT_TRUE(told.wait_for(l, std::chrono::seconds(5), [&] { return calls == 1; }));
    first.release();
}

}  // namespace
}  // namespace quibex
