/*
 * Drives the sign-in reminder with a fake timer, so that hours pass at once and waiting checks can
 * be counted. ReminderRun connects the reminder to counters and to an answer the test chooses. A
 * test sets the interval, advances the timers and reads what the hooks recorded.
 */
#include <gtest/gtest.h>

#include "app/sign_in_reminder.h"
#include "fakes/fake_timer_service.h"
#include "temp_dir.h"
#include "test_config.h"

namespace quibex {
namespace {

using namespace std::chrono_literals;

// Member order matters: reminder comes last because its initializer uses config, timers and
// hooks(). The hooks capture this, so a ReminderRun must stay where it was built.
struct ReminderRun {
    test::TempDir tmp;
    test::TestConfig config = test::make_test_config(tmp.path(), "");
    std::shared_ptr<FakeTimerService> timers = std::make_shared<FakeTimerService>();
    // The default pair is the one in these tests that leads to a prompt: the check got an answer,
    // and the token is not valid.
    std::pair<bool, bool> answer{true, false};
    int prompts = 0;
    int refreshes = 0;
    bool running = true;
    SignInReminder reminder{config.store, timers, hooks()};

    SignInReminder::Hooks hooks() {
        SignInReminder::Hooks h;
        h.check = [this] { return answer; };
        h.prompt = [this] { ++prompts; };
        h.refresh_menu = [this] { ++refreshes; };
        h.running = [this] { return running; };
        return h;
    }
};

TEST(SignInReminder, IntervalsFromTheSettingWithTheDefaultForUnknownOnes) {
    ReminderRun run;
    for (const auto& [stored, interval, delay] :
         std::vector<std::tuple<std::string, std::string, std::chrono::milliseconds>>{
             {"5m", "5m", 300s}, {"5h", "5h", 18000s}, {"", "1h", 3600s}, {"2d", "1h", 3600s}}) {
        run.config.store->set(key::auth_reprompt_interval, stored);
        EXPECT_EQ(run.reminder.interval(), interval) << stored;
        run.reminder.restart();
        EXPECT_EQ(run.timers->pending(), 1) << "one pending check, however often restarted";
        EXPECT_EQ(run.timers->next_delay(), delay) << stored;
    }
    // "never" cancels the waiting check and is written to the store by set_interval itself.
    run.reminder.set_interval("never");
    EXPECT_EQ(run.timers->pending(), 0);
    EXPECT_EQ(run.config.store->get(key::auth_reprompt_interval, ""), "never");
}

TEST(SignInReminder, PromptsOnlyWhenTheServiceSaysTheTokenIsNotValid) {
    struct Case {
        std::pair<bool, bool> answer;
        int prompts;
    };
    for (const Case& c : {Case{{true, false}, 1}, Case{{true, true}, 0}, Case{{false, false}, 0}}) {
        ReminderRun run;
        run.answer = c.answer;
        run.reminder.set_interval("5m");
        // Exactly the 5m interval, so one check fires. The menu is refreshed whatever the answer
        // was.
        run.timers->advance(300s);
        EXPECT_EQ(run.prompts, c.prompts);
        EXPECT_EQ(run.refreshes, 1);
        EXPECT_EQ(run.timers->pending(), 1) << "the next check waits again";
    }
}

TEST(SignInReminder, NothingStartsOnceTheApplicationStops) {
    ReminderRun run;
    run.reminder.set_interval("5m");
    run.running = false;
    // The waiting check still comes due, but it sees running = false and neither prompts nor sets
    // up another. The restart below is refused likewise.
    run.timers->advance(300s);
    EXPECT_EQ(run.prompts, 0);
    EXPECT_EQ(run.timers->pending(), 0);
    run.reminder.restart();
    EXPECT_EQ(run.timers->pending(), 0);
}

}  // namespace
}  // namespace quibex
