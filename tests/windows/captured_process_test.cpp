/*
 * Runs a small helper program through run_captured and checks what reaches it and what comes back:
 * arguments, environment, output, exit code and time-outs. The helper's first argument selects
 * what it does. The last test covers the check whether a process is alive.
 */
#include <gtest/gtest.h>

#include "child_process.h"
#include "common/path_text.h"
#include "platform/process_info.h"
#include "platform/windows/wide_text.h"
#include "temp_dir.h"
#include "update/update_error.h"
#include "update/windows/captured_process.h"

namespace quibex {
namespace {

using namespace std::chrono_literals;

// The helper has to be built into the same folder as the test program.
std::wstring helper() {
    return (platform::executable_path().parent_path() / "quibex-test-child.exe").wstring();
}

// Windows hands a program one command line, so the arguments are quoted on one side and split
// again on the other. The hard cases are the empty argument, quote marks and final backslashes: in
// "C:\a b\" the last backslash would escape the closing quote unless it is doubled.
TEST(CapturedProcessTest, ArgumentsArriveUnchanged) {
    const std::vector<std::wstring> arguments{
        L"plain",     L"two words",       L"",          L"quote \" inside",    L"trailing\\",
        L"C:\\a b\\", L"back\\\\\"slash", L"$env:PATH", L"\x00FC\x00DF\x20AC",
    };
    std::vector<std::wstring> with_mode{L"echo-args"};
    with_mode.insert(with_mode.end(), arguments.begin(), arguments.end());
    const CapturedOutput out = run_captured(helper(), with_mode, {}, 10s);
    EXPECT_EQ(out.exit_code, 0u);
    std::string expected;
    for (const auto& argument : arguments)
        expected += platform::narrow(argument) + "\n";
    EXPECT_EQ(out.standard_output, expected);
}

// Windows ignores case in variable names, so quibex_probe has to replace the inherited
// QUIBEX_PROBE and not stand beside it. The path with blanks and "$1" must arrive without any
// expansion.
TEST(CapturedProcessTest, ExtraVariablesReplaceInheritedOnesWhateverTheirCase) {
    test::ScopedEnv inherited("QUIBEX_PROBE", "from parent");
    struct Case {
        std::vector<std::pair<std::wstring, std::wstring>> extra;
        std::string expected;
    };
    const Case cases[] = {
        {{}, "from parent\n"},
        {{{L"QUIBEX_PROBE", L"C:\\Users\\A B\\Setup $1.exe"}}, "C:\\Users\\A B\\Setup $1.exe\n"},
        {{{L"quibex_probe", L"lower"}}, "lower\n"},
    };
    for (const auto& c : cases) {
        const auto out = run_captured(helper(), {L"print-env", L"QUIBEX_PROBE"}, c.extra, 10s);
        EXPECT_EQ(out.standard_output, c.expected);
    }
    // The helper ends with 1 for an unset variable, which tells it apart from an empty one.
    EXPECT_EQ(run_captured(helper(), {L"print-env", L"QUIBEX_SURELY_UNSET"}, {}, 10s).exit_code,
              1u);
}

TEST(CapturedProcessTest, ExitStatusIsReported) {
    EXPECT_EQ(run_captured(helper(), {L"exit", L"3"}, {}, 10s).exit_code, 3u);
}

// A program that cannot be started raises an error and does not come back as an exit code.
TEST(CapturedProcessTest, MissingProgramFailsToStart) {
    try {
        run_captured(L"C:\\no\\such\\program.exe", {}, {}, 10s);
        FAIL() << "no exception";
    } catch (const UpdateError& e) {
        EXPECT_EQ(e.kind(), UpdateErrorKind::process_failed) << e.what();
    }
}

TEST(CapturedProcessTest, TimeOutKillsTheProgramAndWhatItStarted) {
    // The sleeper's child holds the output pipe too: without ending it the reader would wait.
    const auto start = std::chrono::steady_clock::now();
    try {
        run_captured(helper(), {L"spawn-sleeper", L"30"}, {}, 1s);
        FAIL() << "no time-out";
    } catch (const UpdateError& e) {
        EXPECT_EQ(e.kind(), UpdateErrorKind::process_timeout) << e.what();
    }
    // The limit lies well below the sleeper's 30 seconds, so waiting for its natural end fails the
    // test, and well above the 1 second time-out, to leave room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
}

TEST(ProcessLivenessTest, LiveAndEndedProcesses) {
    EXPECT_TRUE(platform::is_process_alive(platform::current_process_id()));
    // Sleeps far longer than the checks take, so it can only be gone because it was killed.
    test::ChildProcess live(test::sleep_command(60));
    EXPECT_TRUE(platform::is_process_alive(live.pid()));
    live.kill_and_wait();
    EXPECT_FALSE(platform::is_process_alive(live.pid()));
    // Numbers that cannot name a child process are reported as not alive instead of raising an
    // error.
    for (long pid : {0L, -1L})
        EXPECT_FALSE(platform::is_process_alive(pid));
}

}  // namespace
}  // namespace quibex
