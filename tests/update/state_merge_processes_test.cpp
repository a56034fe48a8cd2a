#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "update_fixture.h"

namespace quibex {
namespace {

using StateMergeProcesses = test::UpdateClientTest;

// Each child merges keys of its own many times, all at the same moment as the other; a merge
// that read the state outside the lock would drop the other child's latest key.
TEST_F(StateMergeProcesses, TwoProcessesMergingAtOnceKeepBothKeys) {
    constexpr int rounds = 40;
    auto o = options();
    o.state_lock_timeout = std::chrono::seconds(5);
    auto client = make_client(o);
    client->merge_state({{"before", true}});

    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    pid_t children[2];
    for (int child = 0; child < 2; ++child) {
        children[child] = ::fork();
        ASSERT_GE(children[child], 0);
        if (children[child] == 0) {
            ::close(start[1]);
            char go = 0;
            // Both children start merging when the parent closes the pipe.
            const bool released = ::read(start[0], &go, 1) == 0;
            int status = released ? 0 : 2;
            for (int i = 0; i < rounds && status == 0; ++i) {
                try {
                    client->merge_state(
                        {{"child" + std::to_string(child) + "_" + std::to_string(i), i}});
                } catch (...) {
                    status = 1;
                }
            }
            ::_exit(status);
        }
    }
    ::close(start[0]);
    ::close(start[1]);
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    const auto state = client->state();
    EXPECT_EQ(state.value("before", false), true);
    for (int child = 0; child < 2; ++child) {
        for (int i = 0; i < rounds; ++i) {
            const std::string key = "child" + std::to_string(child) + "_" + std::to_string(i);
            EXPECT_EQ(state.value(key, -1), i) << key;
        }
    }
}

}  // namespace
}  // namespace quibex
