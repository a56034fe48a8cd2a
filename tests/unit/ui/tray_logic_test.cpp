// The toolkit-free parts of a native tray: the fixed text fields of the notification area, the
// command ids of a popup menu and the queue that carries updates to the tray's thread.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/utf16_cut.h"
#include "log_capture.h"
#include "ui/menu_layout.h"
#include "ui/task_queue.h"

namespace quibex {
namespace {

std::string repeat(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// The text is UTF-8 but the limit counts UTF-16 units, so neither bytes nor characters alone give
// the right cut.
TEST(Utf16Cut, CutsToTheFieldOnACharacterBoundary) {
    const std::string clef = "\xF0\x9D\x84\x9E";  // U+1D11E: a surrogate pair in UTF-16
    const std::string u_umlaut = "\xC3\xBC";      // one unit, two bytes
    const std::string euro = "\xE2\x82\xAC";      // one unit, three bytes
    struct Case {
        std::string text;
        std::size_t max_units;
        std::string expected;
    };
    // 200 umlauts are cut to 127 letters, which are 254 bytes. Of 64 clefs 63 remain, using 126
    // units: the next would need units 127 and 128, so one unit stays unused.
    const Case cases[] = {
        {"", 127, ""},
        {"Next upload: 12:00", 127, "Next upload: 12:00"},
        {repeat("a", 127), 127, repeat("a", 127)},
        {repeat("a", 128), 127, repeat("a", 127)},
        // The pair would take units 127 and 128: it goes whole.
        {repeat("a", 126) + clef, 127, repeat("a", 126)},
        {repeat("a", 125) + clef + "b", 127, repeat("a", 125) + clef},
        {repeat(u_umlaut, 200), 127, repeat(u_umlaut, 127)},
        {repeat(euro, 130), 127, repeat(euro, 127)},
        {repeat(clef, 64), 127, repeat(clef, 63)},
        {"title", 0, ""},
        // A broken sequence counts one unit per byte and is never split from its text.
        {"ab\xC3", 2, "ab"},
        {"\xFF\xFE" + std::string("x"), 3, "\xFF\xFEx"},
        {"\xE2\x82" + std::string("x"), 2, "\xE2\x82"},
    };
    for (const Case& c : cases) {
        // Names the failing case by its length in bytes, as the texts themselves are long or not
        // printable.
        SCOPED_TRACE(c.text.size());
        const std::string cut = cut_to_utf16(c.text, c.max_units);
        EXPECT_EQ(cut, c.expected);
        // Holds the cut against utf16_length as well, so the two functions have to count alike,
        // broken bytes included.
        EXPECT_LE(utf16_length(cut), c.max_units);
    }
    // 2 units for the clef and 1 for each of the other three.
    EXPECT_EQ(utf16_length(clef + u_umlaut + euro + "a"), 5u);
    EXPECT_EQ(utf16_length("\xED\xA0\x80"), 3u) << "a surrogate written as UTF-8 is broken";
}

// The action keeps its own copy of the label but only a pointer to ran, so the vector has to
// outlive the item and any layout that still holds its action.
MenuItem command(const std::string& label, std::vector<std::string>* ran) {
    MenuItem item;
    item.label = label;
    item.action = [ran, label] { ran->push_back(label); };
    return item;
}

// The mark is a callback here; layout_menu asks it and stores the answer as a plain flag in the
// entry.
MenuItem radio(const std::string& label, std::function<bool()> checked) {
    MenuItem item;
    item.label = label;
    item.radio = true;
    item.checked = std::move(checked);
    return item;
}

// Ids are given depth first: Start Upload 1, Backup 2, Failed 3, the two radio items 4 and 5, Exit
// 6. Submenus get 0 and use up no number.
TEST(MenuLayout, NumbersCommandsThroughSubmenusAndMapsIdsBackToTheirActions) {
    std::vector<std::string> ran;
    MenuItem locations;
    locations.label = "Open Locations";
    locations.submenu = {command("Backup", &ran), command("Failed", &ran)};
    MenuItem reminder;
    reminder.label = "Sign-in Reminder";
    reminder.submenu = {radio("Every 1 Hour", [] { return true; }),
                        radio("Never", [] { return false; })};
    const MenuLayout layout =
        layout_menu({command("Start Upload", &ran), locations, reminder, command("Exit", &ran)});

    ASSERT_EQ(layout.entries.size(), 4u);
    EXPECT_EQ(layout.entries[0].id, 1u);
    EXPECT_FALSE(layout.entries[0].is_submenu);
    EXPECT_TRUE(layout.entries[1].is_submenu);
    EXPECT_EQ(layout.entries[1].id, 0u) << "a submenu is no command";
    EXPECT_EQ(layout.entries[1].entries[0].id, 2u);
    EXPECT_EQ(layout.entries[1].entries[1].id, 3u);
    const auto& marks = layout.entries[2].entries;
    EXPECT_TRUE(marks[0].radio && marks[0].checked);
    EXPECT_TRUE(marks[1].radio && !marks[1].checked);
    EXPECT_EQ(layout.entries[3].id, 6u);

    // action_for returns the action, and the second pair of parentheses runs it. Id 3 shows that
    // commands inside a submenu are found too.
    for (unsigned id : {1u, 3u, 6u})
        layout.action_for(id)();
    EXPECT_EQ(ran, (std::vector<std::string>{"Start Upload", "Failed", "Exit"}));
    // An id without a command gives an empty action, which tests as false. 7 is one past the last
    // id given out.
    EXPECT_FALSE(layout.action_for(0)) << "0 is what a cancelled menu returns";
    EXPECT_FALSE(layout.action_for(7));
}

TEST(MenuLayout, ABrokenMarkLeavesItsItemUnmarkedAndAmpersandsStayVisible) {
    test::LogCapture logs;
    // The first item's callback throws: layout_menu has to catch that, log it with the item's
    // label and still lay out the item after it.
    const MenuLayout layout = layout_menu(
        {radio("Every 5 Minutes", []() -> bool { throw std::runtime_error("no setting"); }),
         MenuItem{"Backup & Restore", {}, {}, false, {}, true}});
    EXPECT_FALSE(layout.entries[0].checked);
    EXPECT_TRUE(logs.contains("Radio menu state error for 'Every 5 Minutes': no setting"));
    // A native menu takes a single ampersand as the mark of a shortcut letter, so each one is
    // doubled to be shown.
    EXPECT_EQ(layout.entries[1].label, "Backup && Restore");
    EXPECT_EQ(menu_label_text("&&x&"), "&&&&x&&");
    EXPECT_FALSE(layout.entries[0].radio && layout.entries[1].radio);
}

TEST(MenuLayout, SameShapeIgnoresLabelsAndMarksOnly) {
    std::vector<std::string> ran;
    MenuItem reminder;
    reminder.label = "Sign-In Reminder";
    reminder.submenu = {radio("Every 1 Hour", [] { return true; }),
                        radio("Never", [] { return false; })};
    MenuItem settings;
    settings.label = "Settings";
    settings.submenu = {command("Disable Auto Upload", &ran), reminder};
    // The paths used below: m[0] is Start Upload, m[1] Settings with the command at [0] and the
    // reminder submenu at [1], and m[2] Exit.
    const std::vector<MenuEntry> base =
        layout_menu({command("Start Upload", &ran), settings, command("Exit", &ran)}).entries;

    struct Case {
        const char* what;
        std::function<void(std::vector<MenuEntry>&)> change;
        bool same;
    };
    const Case cases[] = {
        {"another label", [](auto& m) { m[1].entries[0].label = "Enable Auto Upload"; }, true},
        {"another radio mark",
         [](auto& m) {
             m[1].entries[1].entries[0].checked = false;
             m[1].entries[1].entries[1].checked = true;
         },
         true},
        {"one more command", [](auto& m) { m.push_back(m[0]); }, false},
        {"a submenu where a command was", [](auto& m) { m[0].is_submenu = true; }, false},
        {"a radio item where a command was", [](auto& m) { m[2].radio = true; }, false},
        {"a submenu inside where a command was", [](auto& m) { m[1].entries[0].is_submenu = true; },
         false},
        {"a submenu with fewer entries", [](auto& m) { m[1].entries[1].entries.pop_back(); },
         false},
    };
    for (const Case& c : cases) {
        // Each case changes a fresh copy, so the changes do not add up.
        std::vector<MenuEntry> other = base;
        c.change(other);
        EXPECT_EQ(same_shape(base, other), c.same) << c.what;
    }
}

// push returns true when the caller has to wake the consumer: for the first task of a batch, and
// not again until run_all has taken that batch.
TEST(TaskQueue, AsksForOneWakeUpPerBatchAndRunsTasksInOrder) {
    TaskQueue queue;
    std::vector<int> ran;
    EXPECT_TRUE(queue.push([&] { ran.push_back(1); }));
    EXPECT_FALSE(queue.push([&] { ran.push_back(2); })) << "a wake-up is already on its way";
    // A task that queues more work: that waits for the next batch, with a wake-up of its own.
    bool requeued_needs_wake = false;
    // push is called here from inside a running task, so run_all must not hold the queue's lock
    // while it runs tasks.
    EXPECT_FALSE(queue.push([&] { requeued_needs_wake = queue.push([&] { ran.push_back(4); }); }));
    // Stands before the task that adds 3, so the result shows that a throwing task is logged and
    // does not stop the rest of its batch.
    EXPECT_FALSE(queue.push([&] { throw std::runtime_error("broken update"); }));
    EXPECT_FALSE(queue.push([&] { ran.push_back(3); }));
    {
        test::LogCapture logs;
        queue.run_all();
        EXPECT_TRUE(logs.contains("Tray task failed: broken update"));
    }
    // 4 is missing because its task was pushed while the batch ran; the second run_all picks it
    // up.
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(requeued_needs_wake);
    EXPECT_FALSE(queue.empty());
    queue.run_all();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(queue.empty());
}

TEST(TaskQueue, NoTaskPushedFromOtherThreadsIsLostBetweenDrains) {
    TaskQueue queue;
    // The consumer drains once per wake-up, as the tray's window does per posted message.
    std::mutex mutex;
    std::condition_variable woken;
    // A count and not a flag, so two wake-ups that arrive before the consumer gets the lock lead
    // to two drains. Guarded by mutex, like producers_done.
    int wakeups = 0;
    bool producers_done = false;
    long sum = 0;  // touched by the consumer only
    std::thread consumer([&] {
        std::unique_lock lock(mutex);
        for (;;) {
            woken.wait(lock, [&] { return wakeups > 0 || producers_done; });
            // Leaves only when no wake-up is pending, so those recorded before producers_done was
            // set are still served.
            if (wakeups == 0)
                break;
            --wakeups;
            // Released during the drain, so that producers can record new wake-ups meanwhile.
            lock.unlock();
            queue.run_all();
            lock.lock();
        }
    });
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([&] {
            // i is captured by value because the task runs later, on the consumer's thread. Only a
            // push that returns true counts a wake-up: if the queue ever failed to ask for one,
            // tasks would stay behind and the sum would fall short.
            for (int i = 1; i <= 500; ++i)
                if (queue.push([&sum, i] { sum += i; })) {
                    std::lock_guard lock(mutex);
                    ++wakeups;
                    woken.notify_one();
                }
        });
    // Joined before producers_done is set, so no wake-up can be added after the consumer has left
    // its loop.
    for (auto& producer : producers)
        producer.join();
    {
        // Set under the lock, so the change cannot fall between the consumer's check and its going
        // to sleep, where the notification would be missed.
        std::lock_guard lock(mutex);
        producers_done = true;
        woken.notify_one();
    }
    consumer.join();
    // Each producer adds 1 to 500, which is 125250, so four give 501000. The sum is read after the
    // consumer is joined and needs no lock.
    EXPECT_EQ(sum, 4L * (500 * 501 / 2));
    EXPECT_TRUE(queue.empty());
}

}  // namespace
}  // namespace quibex
