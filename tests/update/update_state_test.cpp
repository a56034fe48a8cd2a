/*
 * Checks how the update client keeps its state in a JSON file and what it answers from it. The
 * tests write the file by hand and ask the client, or let the client merge keys and read the file
 * back. The fixture gives each test its own temp folder, a clock that stands still because no test
 * here advances it, and an HTTP client that fails the test on any request. Lock waits are cut to
 * 200 ms, so the lock test ends quickly.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "common/strings.h"
#include "common/time_format.h"
#include "platform/file_lock.h"
#include "update/update_error.h"
#include "update_fixture.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using test::read_file;
using test::write_file;

using UpdateState = test::UpdateClientTest;

// Local time without zone or fraction, the form in which the cases below put last_checked into the
// file. The client has to read it back as local time, or the one-second boundary case would be off
// by the zone's offset.
std::string local_text(std::chrono::system_clock::time_point when) {
    return format_local(when, "%Y-%m-%dT%H:%M:%S");
}

// A missing file is a normal start, not an error: state() returns an empty object instead of
// throwing. An empty file is treated differently, see the next test.
TEST_F(UpdateState, WithoutAFileNothingIsKnownAndEverythingIsDue) {
    auto client = make_client();
    EXPECT_EQ(client->state(), json::object());
    EXPECT_TRUE(client->should_check_update());
    EXPECT_EQ(client->cached_update(), std::nullopt);
    EXPECT_TRUE(client->should_notify_update({"2.0.0", "x"}));
    EXPECT_EQ(client->state_path(), state_file());
}

// state() reports two kinds of damage differently: valid JSON that is no object raises
// UpdateError, while text that does not parse lets the parser's own exception through. The
// functions that answer questions from the state have to absorb both.
TEST_F(UpdateState, ContentThatIsNoObjectIsInvalidAndReadersFallBack) {
    auto client = make_client();
    const struct {
        std::string content;
        bool invalid_state;  // else: a JSON syntax error
    } cases[] = {{"[]", true}, {"\"text\"", true}, {"null", true}, {"{", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.content + "'");
        write_file(state_file(), c.content);
        if (c.invalid_state) {
            // Caught by hand because the message is compared too. ADD_FAILURE does not throw, so a
            // wrongly accepted text still goes on to the checks below.
            try {
                client->state();
                ADD_FAILURE() << "accepted";
            } catch (const UpdateError& e) {
                EXPECT_STREQ(e.what(), "Invalid update state");
            }
        } else {
            EXPECT_THROW(client->state(), json::parse_error);
        }
        // The answers match those for a missing file: a damaged state leads to one check or notice
        // too many, never to an exception for the caller.
        EXPECT_TRUE(client->should_check_update());
        EXPECT_EQ(client->cached_update(), std::nullopt);
        EXPECT_TRUE(client->should_notify_update({"2.0.0", "x"}));
    }
}

TEST_F(UpdateState, MergeOverwritesItsKeysKeepsTheOthersAndLeavesNoTemporaryFile) {
    auto client = make_client();
    write_file(state_file(),
               R"({"notified_version": "1.5.0", "custom": {"kept": [1, 2]}, "last_error": "X"})");
    // A null value is stored as null and does not delete its key, so last_error is still present
    // in the expected state below. The two bytes after "caf" are one UTF-8 character.
    client->merge_state({{"last_error", nullptr}, {"note", "caf\xC3\xA9"}});

    const std::string text = read_file(state_file());
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    EXPECT_NE(text.find("caf\\u00e9"), std::string::npos) << text;
    EXPECT_EQ(client->state(), json::parse(R"({"notified_version": "1.5.0",
        "custom": {"kept": [1, 2]}, "last_error": null, "note": "café"})"));
    // The prefix ends in a hyphen, so it matches neither update-state.json nor
    // update-state.json.lock, which may both stay in the folder.
    for (const auto& entry : fs::directory_iterator(state_file().parent_path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_FALSE(starts_with(name, "update-state-")) << name;
    }
}

// A merge reads the old state first. Text that does not parse counts as empty there, so one
// damaged file cannot block later writes.
TEST_F(UpdateState, MergeStartsAfreshOverAnUnreadableStateAndCreatesTheFolder) {
    auto client = make_client();
    write_file(state_file(), "{broken");
    client->merge_state({{"notified_version", "2.0.0"}});
    EXPECT_EQ(client->state(), json({{"notified_version", "2.0.0"}}));

    // The folder goes away together with the state and its lock file. The result holds only "a":
    // the client reads the file again for each merge and does not bring notified_version back from
    // memory.
    fs::remove_all(state_file().parent_path());
    client->merge_state({{"a", 1}});
    EXPECT_EQ(client->state(), json({{"a", 1}}));
}

TEST_F(UpdateState, MergeWaitsForTheLockAndFailsWhenItStaysTaken) {
    auto client = make_client();
    client->merge_state({{"a", 1}});
    // The same lock file that the client uses, the state path plus ".lock". Taking it without
    // waiting also shows that the merge above has released it. The lock has to exclude a second
    // lock object even within one process.
    InterProcessFileLock other(state_file().string() + ".lock");
    ASSERT_TRUE(other.try_lock_for(std::chrono::milliseconds(0)));
    try {
        client->merge_state({{"a", 2}});
        ADD_FAILURE() << "merged without the lock";
    } catch (const UpdateError& e) {
        EXPECT_EQ(e.kind(), UpdateErrorKind::lock_timeout);
    }
    // Recording a notification takes the same lock and passes the time-out on to its caller.
    EXPECT_THROW(client->record_update_notification({"2.0.0", "x"}), UpdateError);
    other.unlock();
    // Neither failed call has changed the file, and the client can merge again once the lock is
    // free.
    EXPECT_EQ(client->state(), json({{"a", 1}}));
    client->merge_state({{"a", 3}});
    EXPECT_EQ(client->state(), json({{"a", 3}}));
}

// The limit is 24 hours, inclusive: 86399 seconds after the last check nothing is due, 86400
// seconds after it the next check is. A time that cannot be read counts as never checked, so a
// damaged value cannot switch the checks off for good.
TEST_F(UpdateState, StartUpCheckIsDueAfterOneDayOrWithoutAReadableTime) {
    auto client = make_client();
    const auto now = clock->now();
    const struct {
        std::string name;
        json last_checked;  // null: the key is absent
        bool due;
    } cases[] = {
        {"never checked", nullptr, true},
        {"empty", "", true},
        {"not text", 20260619, true},
        {"not a time", "yesterday", true},
        {"an impossible date", "2026-13-45T10:00:00", true},
        {"23 hours ago", local_text(now - std::chrono::hours(23)), false},
        {"a second short of a day", local_text(now - std::chrono::seconds(86399)), false},
        {"24 hours ago", local_text(now - std::chrono::hours(24)), true},
        {"a week ago", local_text(now - std::chrono::hours(24 * 7)), true},
        {"just now", local_text(now), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json state = {{"available", nullptr}};
        // Null in the table stands for a missing key, so the first case writes a valid state that
        // has only "available".
        if (!c.last_checked.is_null())
            state["last_checked"] = c.last_checked;
        write_file(state_file(), state.dump());
        EXPECT_EQ(client->should_check_update(), c.due);
    }
}

// The version is taken from the file name in the stored address, not from the stored "version": in
// the first case 9.0.0 is stored but 2.0.0 comes back. An address on another host or with another
// file name gives no update, so an edited state file cannot point the client elsewhere. 1.1.1-RC9
// is refused because a candidate sorts before the running 1.1.1.
TEST_F(UpdateState, CachedUpdateIsRederivedFromItsAddressAndMustBeNewer) {
    auto client = make_client();
    const std::string base = "https://" + std::string(RELEASE_HOST) + "/software/";
    const struct {
        std::string name;
        json available;
        std::optional<std::string> version;
    } cases[] = {
        {"newer",
         {{"version", "9.0.0"}, {"downloadUrl", base + "Vorsel-Quibex-Setup-v2.0.0.exe"}},
         "2.0.0"},
        {"stored version not trusted",
         {{"version", "1.0.0"}, {"downloadUrl", base + "Vorsel-Quibex-Setup-v1.1.2-RC1.exe"}},
         "1.1.2-RC1"},
        {"the running version",
         {{"version", "1.1.1"}, {"downloadUrl", base + "Vorsel-Quibex-Setup-v1.1.1.exe"}},
         std::nullopt},
        {"a candidate of the running version",
         {{"version", "9.0.0"}, {"downloadUrl", base + "Vorsel-Quibex-Setup-v1.1.1-RC9.exe"}},
         std::nullopt},
        {"address edited to another host",
         {{"version", "2.0.0"},
          {"downloadUrl", "https://elsewhere.example/software/Vorsel-Quibex-Setup-v2.0.0.exe"}},
         std::nullopt},
        {"address edited to another file",
         {{"version", "2.0.0"}, {"downloadUrl", base + "tool.exe"}},
         std::nullopt},
        {"no address", {{"version", "2.0.0"}}, std::nullopt},
        {"address of the wrong type", {{"version", "2.0.0"}, {"downloadUrl", 7}}, std::nullopt},
        {"record of the wrong type", "Vorsel-Quibex-Setup-v2.0.0.exe", std::nullopt},
        {"null", nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(state_file(), json({{"available", c.available}}).dump());
        const auto cached = client->cached_update();
        // An assertion, since the block below reads c.version whenever an update came back and
        // relies on both being present together.
        ASSERT_EQ(cached.has_value(), c.version.has_value());
        if (cached) {
            EXPECT_EQ(cached->version, *c.version);
            EXPECT_EQ(cached->download_url, c.available["downloadUrl"]);
        }
    }
}

TEST_F(UpdateState, EvaluationSaysAvailableOnlyForANewerRecord) {
    auto client = make_client();
    const std::string base = "https://" + std::string(RELEASE_HOST) + "/software/";
    EXPECT_EQ(client->evaluate_update(PendingUpdate{"1.2.0", base}),
              (UpdateEvaluation{true, false, "1.2.0", "A newer Quibex installer is available."}));
    EXPECT_EQ(client->evaluate_update(PendingUpdate{"1.1.1.0", base}),
              (UpdateEvaluation{false, false, "1.1.1.0", "Already up to date"}));
    EXPECT_EQ(client->evaluate_update(std::nullopt),
              (UpdateEvaluation{false, false, std::nullopt, "Already up to date"}));
}

// Only the version last notified is kept, under notified_version, so 2.0.1 is announced although
// 2.0.0 was. Recording goes through a merge and leaves last_error in place.
TEST_F(UpdateState, NotificationIsRecordedOncePerVersion) {
    auto client = make_client();
    write_file(state_file(), R"({"last_error": "ReadTimeout"})");
    const PendingUpdate v2{"2.0.0", "x"};
    EXPECT_TRUE(client->should_notify_update(v2));
    client->record_update_notification(v2);
    EXPECT_FALSE(client->should_notify_update(v2));
    EXPECT_TRUE(client->should_notify_update({"2.0.1", "x"}));
    EXPECT_EQ(client->state(),
              json({{"last_error", "ReadTimeout"}, {"notified_version", "2.0.0"}}));
}

// The missing verifier is refused on construction, before any download could get as far as needing
// it.
TEST_F(UpdateState, AClientNeedsAVerifier) {
    auto o = options();
    o.verifier = nullptr;
    EXPECT_THROW(make_client(o), std::invalid_argument);
}

}  // namespace
}  // namespace quibex
