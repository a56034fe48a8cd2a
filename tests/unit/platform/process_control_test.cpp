// Child processes on Linux: started by full path with arguments as given, watched, asked to end,
// killed. /bin/sh plays the child.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "platform/platform_factory.h"
#include "temp_dir.h"

namespace quibex {
namespace {

using namespace std::chrono_literals;

class ProcessControlTest : public ::testing::Test {
  protected:
    std::unique_ptr<ChildProcess> shell(const std::string& script,
                                        std::vector<std::string> args = {}) {
        args.insert(args.begin(), {"-c", script});
        return control->start("/bin/sh", args);
    }

    std::unique_ptr<ProcessControl> control = PlatformFactory::create_process_control();
    test::TempDir tmp;
};

TEST_F(ProcessControlTest, ArgumentsArriveVerbatimAndTheExitCodeIsKept) {
    const auto out = tmp.path() / "args.txt";
    const std::vector<std::string> args = {"two words", "\"quoted\"", "$HOME",
                                           "*",         "",           "M\xC3\xBCller"};
    std::vector<std::string> with_file = {out.string()};
    with_file.insert(with_file.end(), args.begin(), args.end());
    auto child = shell("printf '%s\\n' \"$@\" > \"$0\"; exit 3", with_file);
    ASSERT_TRUE(child->wait_for(10s));
    EXPECT_TRUE(child->has_exited());
    EXPECT_EQ(child->exit_code(), 3);
    EXPECT_EQ(test::read_file(out), "two words\n\"quoted\"\n$HOME\n*\n\nM\xC3\xBCller\n");
    child->kill();  // an ended child: nothing happens
    EXPECT_EQ(child->exit_code(), 3);
}

TEST_F(ProcessControlTest, TerminationIsARequestAndKillIsNot) {
    // A parent that blocks SIGTERM in the starting thread (as a signal-waiting main thread
    // does) must not hand that on: the child still ends on the request.
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &term, &previous);
    auto polite = shell("exec sleep 30");
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    EXPECT_FALSE(polite->wait_for(50ms));
    EXPECT_FALSE(polite->has_exited());
    EXPECT_EQ(polite->exit_code(), std::nullopt);
    polite->request_termination();
    ASSERT_TRUE(polite->wait_for(10s));
    EXPECT_EQ(polite->exit_code(), 128 + SIGTERM);

    auto stubborn = shell("trap '' TERM; exec sleep 30");
    std::this_thread::sleep_for(200ms);  // let the shell set its trap first
    stubborn->request_termination();
    EXPECT_FALSE(stubborn->wait_for(300ms)) << "a child may ignore the request";
    stubborn->kill();
    ASSERT_TRUE(stubborn->wait_for(10s));
    EXPECT_EQ(stubborn->exit_code(), 128 + SIGKILL);
}

TEST_F(ProcessControlTest, OnlyTheStandardStreamsAreInherited) {
    const int held =
        ::open((tmp.path() / "held").c_str(), O_CREAT | O_WRONLY, 0600);  // no O_CLOEXEC
    ASSERT_GE(held, 3);
    auto child = shell("test -e /proc/self/fd/$0 && exit 1; exit 0", {std::to_string(held)});
    ASSERT_TRUE(child->wait_for(10s));
    ::close(held);
    EXPECT_EQ(child->exit_code(), 0) << "descriptor " << held << " reached the child";
}

TEST_F(ProcessControlTest, OnlyFullProgramPathsAreStarted) {
    EXPECT_THROW(control->start("sh", {"-c", "exit 0"}), ProcessStartError);
    EXPECT_THROW(control->start(tmp.path() / "missing", {}), ProcessStartError);
}

}  // namespace
}  // namespace quibex
