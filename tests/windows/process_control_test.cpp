// Child processes on Windows: started by full path with arguments as given, watched and ended.
#include <gtest/gtest.h>

#include "common/path_text.h"
#include "platform/platform_factory.h"
#include "platform/process_info.h"
#include "temp_dir.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The fixture is built anew for each test, so no test sees another's process control or temporary
// directory.
class ProcessControlTest : public ::testing::Test {
  protected:
    // Starts the helper program that lies beside the test program; its first argument chooses what
    // it does, such as sleeping or ending with a given code.
    std::unique_ptr<ChildProcess> helper(const std::vector<std::string>& args) {
        return control->start(platform::executable_path().parent_path() / "quibex-test-child.exe",
                              args);
    }

    std::unique_ptr<ProcessControl> control = PlatformFactory::create_process_control();
    test::TempDir tmp;
};

TEST_F(ProcessControlTest, ArgumentsArriveVerbatimAndTheExitCodeIsKept) {
    const fs::path out = tmp.path() / utf8_path("Argumente J\xC3\xBCrgen.txt");
    auto child = helper({"write-args", path_utf8(out), "two words", "quote \" inside", "trailing\\",
                         "C:\\a b\\", "", "%PATH%", "M\xC3\xBCller"});
    ASSERT_TRUE(child->wait_for(10s));
    EXPECT_EQ(child->exit_code(), 0);
    // Each argument ends with a line feed, so the empty one shows as a blank line, and %PATH% must
    // arrive unexpanded.
    EXPECT_EQ(test::read_file(out),
              "two words\nquote \" inside\ntrailing\\\nC:\\a b\\\n\n%PATH%\nM\xC3\xBCller\n");

    auto failing = helper({"exit", "7"});
    ASSERT_TRUE(failing->wait_for(10s));
    EXPECT_TRUE(failing->has_exited());
    EXPECT_EQ(failing->exit_code(), 7);
    failing->kill();  // an ended child: nothing happens
    EXPECT_EQ(failing->exit_code(), 7);
}

TEST_F(ProcessControlTest, ATerminationRequestEndsTheChildAtOnce) {
    auto child = helper({"sleep", "30"});
    EXPECT_FALSE(child->wait_for(50ms));
    EXPECT_FALSE(child->has_exited());
    EXPECT_EQ(child->exit_code(), std::nullopt);
    EXPECT_TRUE(platform::is_process_alive(child->pid()));
    child->request_termination();
    ASSERT_TRUE(child->wait_for(10s));
    // Left alone, the child would end with 0 after 30 seconds, so code 1 shows that the request
    // ended it.
    EXPECT_EQ(child->exit_code(), 1);

    auto killed = helper({"sleep", "30"});
    killed->kill();
    EXPECT_TRUE(killed->wait_for(10s));
}

TEST_F(ProcessControlTest, OnlyFullProgramPathsAreStarted) {
    // The bare name belongs to a program that exists beside the test, so it is the missing
    // directory that must be refused. The next call has a full path but no file there.
    EXPECT_THROW(control->start("quibex-test-child.exe", {"exit", "0"}), ProcessStartError);
    EXPECT_THROW(control->start(tmp.path() / "missing.exe", {}), ProcessStartError);
}

}  // namespace
}  // namespace quibex
