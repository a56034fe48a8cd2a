/*
 * Exercises the configuration store against real files in a temporary folder, with fakes for the
 * platform and the token storage and a clock that stands still. Each call of the fixture's make()
 * opens a new store on the same folder, so calling it again plays a restart, and holding two plays
 * two processes. Most tests write an ini file, open a store, change or save something, and then
 * look at user.ini or the token storage. A separate test at the end covers the range check for
 * whole-number settings.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "common/time_format.h"
#include "config/checked_setting.h"
#include "config/config_store.h"
#include "config/store_texts.h"
#include "fakes/fake_platform_manager.h"
#include "fakes/fake_token_store.h"
#include "log_capture.h"
#include "temp_dir.h"
#include "test_config.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

// Returns one moment for its whole life, so ages come out exact and a stored time can be compared
// as text.
class FixedClock final : public Clock {
  public:
    explicit FixedClock(std::chrono::system_clock::time_point t) : t_(t) {}
    std::chrono::system_clock::time_point now() const override { return t_; }

  private:
    std::chrono::system_clock::time_point t_;
};

class ConfigStoreTest : public ::testing::Test {
  protected:
    // Opening a store has effects of its own: it creates user.ini, fills in defaults and moves a
    // token found there. Files, fakes and environment must therefore be prepared before this call.
    std::unique_ptr<ConfigStore> make(bool packaged = true,
                                      std::map<std::string, std::string> env = {},
                                      std::vector<std::string> args = {}) {
        ConfigOptions options;
        options.platform_manager = platform;
        options.token_store = tokens;
        options.config_file = base_dir() / "config.ini";
        options.packaged = packaged;
        options.args = std::move(args);
        // Lookups go to the map, so variables on the developer's machine cannot switch the mode.
        // env is captured by copy because the options keep the function after make() has returned.
        options.getenv = [env](const std::string& name) -> std::optional<std::string> {
            auto it = env.find(name);
            // An absent name is reported as nullopt, which differs from a variable set to an empty
            // string.
            if (it == env.end())
                return std::nullopt;
            return it->second;
        };
        options.clock = clock;
        // Points at a folder inside tmp, so a language has texts only if the test wrote them
        // there.
        options.locale_search = LocaleSearch{true, tmp.path() / "runtime", tmp.path() / "runtime"};
        return std::make_unique<ConfigStore>(options);
    }
    fs::path base_dir() const { return tmp.path() / "core"; }
    fs::path user_ini() const { return tmp.path() / "config" / "Vorsel Quibex" / "user.ini"; }

    // Declared before platform, whose initializer needs the path. It is also destroyed after it.
    test::TempDir tmp;
    std::shared_ptr<FakePlatformManager> platform =
        std::make_shared<FakePlatformManager>(tmp.path());
    std::shared_ptr<FakeTokenStore> tokens = std::make_shared<FakeTokenStore>();
    std::shared_ptr<FixedClock> clock =
        std::make_shared<FixedClock>(std::chrono::system_clock::now());
};

TEST_F(ConfigStoreTest, FirstStartWritesTheUserFileWithDefaults) {
    auto config = make();
    // Compared byte for byte, so a new default, a changed order or a different blank line has to
    // be reflected here. Nothing was saved explicitly; opening the store wrote the file.
    EXPECT_EQ(read_file(user_ini()),
              "[AUTH]\nprofiletimestamp = \nbatch_size = 20\noauth_token = \nemail = \n\n"
              "[SETTINGS]\nlanguage = en\nlast_check = \nschedule_enabled = true\n"
              "auth_reprompt_interval = 1h\n\n");
    // These two come from the built-in defaults; the file above does not list them.
    EXPECT_EQ(config->get(key::temp_dir_name, ""), "temp");
    EXPECT_EQ(config->get(key::upload_timeout, ""), "1800");
    // An empty stored value counts as present, so the fallback "x" is not used.
    EXPECT_EQ(config->get(key::profile_time_stamp, "x"), "");
    EXPECT_FALSE(config->get(key::upload_url, "").empty());
}

TEST_F(ConfigStoreTest, FilesAreLayeredByRunMode) {
    // All three files exist at once and name different addresses, so the address read back tells
    // which one won. config.ini overrides config_prod.ini, and config_dev.ini wins in development
    // mode.
    write_file(base_dir() / "config_prod.ini",
               "[SETTINGS]\nupload_url = https://prod\nupload_timeout = 10\n");
    write_file(base_dir() / "config.ini", "[SETTINGS]\nupload_url = https://config\n");
    write_file(base_dir() / "config_dev.ini",
               "[SETTINGS]\nupload_url = https://dev\nskip_ssl_verify = true\n");

    struct Case {
        bool packaged;
        std::map<std::string, std::string> env;
        std::vector<std::string> args;
        std::string url;
        bool verify;
    };
    // Development mode comes from either variable with a value such as "Yes" or "on", from the
    // --development argument, or from not being packaged. A value like "nope" does not switch it
    // on.
    const Case cases[] = {
        {true, {}, {}, "https://config", true},
        {true, {{"QUIBEX_DEV_MODE", "Yes"}}, {}, "https://dev", false},
        {true, {{"DEV_MODE", "on"}}, {}, "https://dev", false},
        {true, {{"QUIBEX_DEV_MODE", "nope"}}, {}, "https://config", true},
        {true, {}, {"--development"}, "https://dev", false},
        {false, {}, {}, "https://dev", false},
    };
    for (const auto& c : cases) {
        // Each case begins as a first start; a user.ini left by the previous one would be layered
        // over the files under test.
        fs::remove(user_ini());
        auto config = make(c.packaged, c.env, c.args);
        EXPECT_EQ(config->get(key::upload_url, ""), c.url);
        EXPECT_EQ(config->requests_verify(), c.verify) << c.url;
        EXPECT_EQ(config->is_dev_mode(), c.url == "https://dev");
    }
}

TEST_F(ConfigStoreTest, SavedAndUnsavedKeys) {
    write_file(base_dir() / "config.ini",
               "[AUTH]\nbatch_size = 7\n[DIRECTORIES]\nsource_dirs = Scans\n");
    make();
    // [AUTH] keys of the base files are copied into user.ini at the first save and then win.
    write_file(base_dir() / "config.ini", "[AUTH]\nbatch_size = 9\n");
    EXPECT_EQ(make()->get(key::batch_size, ""), "7");

    // [DIRECTORIES] written by hand takes effect and stays: a save writes only what it changed.
    write_file(user_ini(), read_file(user_ini()) + "[DIRECTORIES]\nbase_dir = /hand\n");
    auto config = make();
    EXPECT_EQ(config->get(key::base_dir, ""), "/hand");
    // This store loaded base_dir but did not change it, so the save has to leave the line in
    // place.
    config->save_config();
    EXPECT_NE(read_file(user_ini()).find("base_dir = /hand"), std::string::npos);
}

// Each start saves the file once or twice with nothing changed: such a save must not write
// (and flush) the same bytes again, and a real change must still reach the file.
TEST_F(ConfigStoreTest, ASaveThatChangesNothingLeavesTheFileAlone) {
    auto config = make();
    const std::string before = read_file(user_ini());
    // Dated a year back so that a rewrite shows in the timestamp even where file times are coarse;
    // two writes within one second could otherwise look alike.
    fs::last_write_time(user_ini(),
                        fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
    // Read back: some platforms keep whole seconds only.
    const auto long_ago = fs::last_write_time(user_ini());

    config->save_config();
    EXPECT_EQ(fs::last_write_time(user_ini()), long_ago) << "rewritten without a change";
    EXPECT_EQ(read_file(user_ini()), before);

    config->set(key::language, "nl");
    config->save_config();
    EXPECT_NE(fs::last_write_time(user_ini()), long_ago);
    EXPECT_NE(read_file(user_ini()).find("language = nl"), std::string::npos);
}

// The user edits user.ini while the program runs; its next save must keep those edits and
// change only what the program itself changed.
TEST_F(ConfigStoreTest, SaveKeepsHandEditsAndTellsOnceWhenItCannotWrite) {
    struct Case {
        std::string edit;  // replaces "language = en" by hand after the load
        bool malformed;
    };
    const Case cases[] = {
        {"language = nl\nupload_interval_minutes = 7\n", false},
        {"this line is no key\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        // Gives each case a fresh file with "language = en" in it, the line that the edit
        // replaces.
        fs::remove(user_ini());
        auto config = make();
        std::vector<bool> told;
        config->on_save_failure(
            [&](bool malformed, const std::string&) { told.push_back(malformed); });
        std::string text = read_file(user_ini());
        // 14 is the length of "language = en\n" with its newline, so exactly one whole line is
        // exchanged.
        text.replace(text.find("language = en\n"), 14, c.edit);
        write_file(user_ini(), text);
        // The program's own change touches a different key than the hand edit, so the saved file
        // must contain both.
        config->set(key::schedule_enabled, "False");
        if (c.malformed) {
            // A file that cannot be parsed cannot be merged with, so the save throws instead of
            // overwriting it. The second attempt throws again, but the listener is not called a
            // second time.
            EXPECT_THROW(config->save_config(), ConfigError);
            EXPECT_THROW(config->save_config(), ConfigError);
            EXPECT_EQ(read_file(user_ini()), text) << "the user's file is left as it is";
            EXPECT_EQ(told, std::vector<bool>{true}) << "told once";
            continue;
        }
        config->save_config();
        const std::string saved = read_file(user_ini());
        EXPECT_NE(saved.find("language = nl"), std::string::npos) << saved;
        EXPECT_NE(saved.find("upload_interval_minutes = 7"), std::string::npos) << saved;
        EXPECT_NE(saved.find("schedule_enabled = False"), std::string::npos) << saved;
        EXPECT_TRUE(told.empty());
    }
}

#ifndef _WIN32
TEST_F(ConfigStoreTest, AnUnwritableFolderIsToldOnce) {
    auto config = make();
    int told = 0;
    // A malformed report would add 100, so a total of 1 proves two things: there was one call, and
    // it was of the other kind.
    config->on_save_failure(
        [&](bool malformed, const std::string&) { told += malformed ? 100 : 1; });
    // A file where the folder was: nothing can be written there (a read-only folder would not
    // do, as root ignores permissions).
    const fs::path dir = user_ini().parent_path();
    // The store is already open and has written its file, so the failure hits the save and not the
    // start.
    fs::remove_all(dir);
    write_file(dir, "");
    config->set(key::schedule_enabled, "False");
    EXPECT_ANY_THROW(config->save_config());
    EXPECT_ANY_THROW(config->save_config());
    EXPECT_EQ(told, 1);
}
#endif

TEST_F(ConfigStoreTest, TokenLivesInProtectedStorageOnly) {
    // A user.ini from an earlier version holding the token in the clear.
    write_file(user_ini(), "[AUTH]\noauth_token = secret-123\nemail = a@b.c\n");
    // Opening the store moves the token: it goes to the token storage, and the key stays in
    // user.ini with an empty value.
    auto config = make();
    EXPECT_EQ(tokens->token(), "secret-123");
    EXPECT_EQ(config->token(), "secret-123");
    EXPECT_EQ(read_file(user_ini()).find("secret-123"), std::string::npos);
    EXPECT_NE(read_file(user_ini()).find("oauth_token = \n"), std::string::npos);

    // Another process's store sees it too.
    EXPECT_EQ(make()->token(), "secret-123");

    // Signing out removes it from storage; the next load has no token.
    config->set_token("");
    // The empty token has to reach storage as a removal; the store opened below reads it from
    // there.
    config->save_config();
    EXPECT_EQ(tokens->token(), "");
    EXPECT_EQ(make()->token(), "");
}

TEST_F(ConfigStoreTest, FailingTokenStorageNeverDropsTheToken) {
    write_file(user_ini(), "[AUTH]\noauth_token = keep-me\n");
    // Set before make(), because the move out of user.ini happens while the store opens.
    tokens->fail = true;
    auto config = make();
    EXPECT_EQ(config->token(), "keep-me");
    EXPECT_NE(read_file(user_ini()).find("keep-me"), std::string::npos)
        << "user.ini must keep the token until protected storage has it";
    // Opening tolerated the broken storage and kept the token in the file. An explicit save
    // reports the same trouble by throwing.
    EXPECT_THROW(config->save_config(), TokenStoreError);
}

TEST_F(ConfigStoreTest, TokenWithPercentSignsIsNeverInterpolatedNorQuoted) {
    // Contains what ini interpolation would act on: escapes such as %2F, a reference %(x)s and a
    // single % at the end. The token has to come back unchanged from memory, from storage and
    // after a restart.
    const std::string token = "tok%2Fen%3D%25%(x)s%";
    auto config = make();
    config->set_token(token);
    EXPECT_EQ(config->token(), token);
    config->save_config();
    EXPECT_EQ(tokens->token(), token);
    EXPECT_EQ(make()->token(), token);
    // An error about another value names its key, never the value.
    try {
        // The % before "y" begins no valid escape, so set() itself throws, before any save. The
        // word "secret" in the value shows whether the message leaks it.
        config->set(key::upload_url, "https://h/x%y-secret");
        ADD_FAILURE() << "a lone % is refused";
    } catch (const IniError& e) {
        EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("upload_url"), std::string::npos) << e.what();
    }
}

TEST_F(ConfigStoreTest, UnreadableStorageNeverDestroysTheStoredToken) {
    tokens->save("stored-1");
    tokens->fail = true;  // a locked keyring
    auto config = make();
    // The store has to tell "could not read" from "there is none"; taking the first for the second
    // would let a later save wipe the token.
    EXPECT_TRUE(config->token_unreadable());
    tokens->fail = false;  // unlocked later; a setting is saved meanwhile
    config->set(key::language, "de");
    // The store still has no token in memory here. Since it did not change the token itself, the
    // save must leave storage alone.
    config->save_config();
    EXPECT_EQ(tokens->token(), "stored-1");
    // The unlocked storage is read on request: refresh_token() fetches the token and clears the
    // unreadable state.
    config->refresh_token();
    EXPECT_EQ(config->token(), "stored-1");
    EXPECT_FALSE(config->token_unreadable());
}

TEST_F(ConfigStoreTest, TokenSavedByAnotherProcessWins) {
    // Both stores open while no token exists, so tray holds an empty one when terminal saves
    // "new".
    auto tray = make();
    auto terminal = make();  // --sign-in in another terminal
    terminal->set_token("new");
    terminal->save_config();
    tray->set(key::language, "de");
    // Saving the language must not carry tray's outdated empty token into storage.
    tray->save_config();
    EXPECT_EQ(tokens->token(), "new") << "a save writes only what its process changed";
    tray->refresh_token();
    EXPECT_EQ(tray->token(), "new");

    // A refusal of an older token does not remove a newer one.
    terminal->set_token("newer");
    terminal->save_config();
    // The refused token is compared with the stored one. "new" is no longer stored, so nothing is
    // removed and tray takes over "newer". The call with "newer" matches and clears both.
    tray->forget_refused_token("new");
    EXPECT_EQ(tokens->token(), "newer");
    EXPECT_EQ(tray->token(), "newer");
    tray->forget_refused_token("newer");
    EXPECT_EQ(tokens->token(), "");
    EXPECT_EQ(tray->token(), "");
}

TEST_F(ConfigStoreTest, MalformedFileIsAClearError) {
    write_file(base_dir() / "config.ini", "[SETTINGS]\nupload_url = a\nupload_url = b\n");
    try {
        make();
        FAIL() << "loaded a malformed file";
    } catch (const ConfigError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("config.ini, line 3"), std::string::npos) << message;
    }
}

TEST_F(ConfigStoreTest, UpdateCheckTiming) {
    struct Case {
        std::string last_check;
        std::string interval;
        bool can_update;
    };
    const auto now = clock->now();
    // Written in local time and in the same format as set_last_check() uses, so the store can read
    // it back.
    const std::string ten_days_ago =
        format_local(now - std::chrono::hours(24 * 10), "%Y-%m-%d %H:%M:%S");
    // Ten days ago is due for an interval of 5 days but not for 11. An empty or unreadable date
    // counts as 20 days, so 5 is due and 30 is not.
    const Case cases[] = {
        {"", "5", true},  // unreadable: 20 days ago
        {"", "30", false},         {"garbage", "5", true},
        {ten_days_ago, "5", true}, {ten_days_ago, "11", false},
    };
    auto config = make();
    for (const auto& c : cases) {
        config->set(key::last_check, c.last_check);
        config->set(key::update_check_interval_days, c.interval);
        EXPECT_EQ(config->can_update(), c.can_update) << c.last_check << " / " << c.interval;
    }
    config->set(key::update_check_interval_days, "five");
    // An unreadable date is tolerated above, but an unreadable interval throws.
    EXPECT_THROW(config->can_update(), IniError);

    // No save_config() follows: set_last_check() writes user.ini itself, as the search in the file
    // below shows.
    config->set_last_check();
    EXPECT_EQ(config->get(key::last_check, ""), format_local(now, "%Y-%m-%d %H:%M:%S"));
    EXPECT_NE(read_file(user_ini()).find("last_check = " + format_local(now, "%Y-%m-%d")),
              std::string::npos);
}

TEST_F(ConfigStoreTest, BooleansAndVerification) {
    auto config = make(false);
    config->set(key::schedule_enabled, "True");
    EXPECT_TRUE(config->get_bool(key::schedule_enabled));
    config->set(key::schedule_enabled, "sometimes");
    // get_bool() throws on a word it does not know, while requests_verify() below settles for
    // true, so a typing error in skip_ssl_verify does not switch verification off.
    EXPECT_THROW(config->get_bool(key::schedule_enabled), IniError);
    config->set(key::skip_ssl_verify, "sometimes");
    EXPECT_TRUE(config->requests_verify()) << "an unreadable value verifies";
}

TEST_F(ConfigStoreTest, AFirstStartTakesTheDesktopsLanguageWhenItHasTexts) {
    // An empty object is enough, as the existence of the file decides whether a language has
    // texts.
    write_file(tmp.path() / "runtime" / "resources" / "locales" / "en.json", "{}");
    write_file(tmp.path() / "runtime" / "resources" / "locales" / "nl.json", "{}");
    struct Case {
        const char* desktop;
        const char* stored_before;  // nullptr: no user.ini yet
        const char* language;
    };
    const Case cases[] = {
        {"nl", nullptr, "nl"},
        {"fr", nullptr, "en"},  // no French texts
        {"", nullptr, "en"},
        {"nl", "[SETTINGS]\nlanguage = en\n", "en"},  // a choice already made stays
        {"nl", "[SETTINGS]\nlanguage = \n", "nl"},    // an emptied setting counts as none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.desktop) + (c.stored_before ? " with a user.ini" : ""));
        // Removes the previous case's user.ini, whose language would otherwise count as a choice
        // already made.
        fs::remove_all(tmp.path() / "config");
        if (c.stored_before != nullptr)
            write_file(user_ini(), c.stored_before);
        platform->desktop_language_code = c.desktop;
        EXPECT_EQ(make()->get(key::language, ""), c.language);
        EXPECT_NE(read_file(user_ini()).find(std::string("language = ") + c.language + "\n"),
                  std::string::npos)
            << "written down like the other defaults";
        // With the desktop's language gone, the second start can get its answer only from
        // user.ini.
        platform->desktop_language_code = "";
        EXPECT_EQ(make()->get(key::language, ""), c.language) << "kept at the next start";
    }
}

TEST_F(ConfigStoreTest, TextsFollowTheStoredLanguageAndFallBackToEnglish) {
    write_file(tmp.path() / "runtime" / "resources" / "locales" / "en.json",
               R"({"config_saved": "Saved."})");
    write_file(tmp.path() / "runtime" / "resources" / "locales" / "nl.json",
               R"({"config_saved": "Opgeslagen."})");
    auto config = make();
    config->set(key::language, "nl");
    // Not saved yet: open_texts() reads the language held by the store, not the one in the file.
    EXPECT_EQ(open_texts(*config)->translate("config_saved"), "Opgeslagen.");
    config->set(key::language, "fr");
    config->save_config();
    // There is no fr.json, so the texts are English, but the setting keeps "fr" and would take
    // effect once such a file exists.
    EXPECT_EQ(open_texts(*config)->get_current_language(), "en");
    EXPECT_EQ(make()->get(key::language, ""), "fr") << "stored as asked";
}

TEST_F(ConfigStoreTest, UserConfigDirFallsBackToTheFactoryManager) {
    platform->fail_user_config_dir = true;
    // The factory's real manager answers the second request; keep it inside the temp folder.
    test::ScopedEnv xdg("XDG_CONFIG_HOME", (tmp.path() / "xdg").string());
    test::ScopedEnv home("HOME", tmp.path().string());
    test::ScopedEnv local_app_data("LOCALAPPDATA", (tmp.path() / "local").string());
    // Opened after the three variables are in place, since the folder is looked up while the store
    // opens.
    auto config = make();
#ifdef _WIN32
    const fs::path expected = tmp.path() / "local" / "Programs" / "Vorsel Quibex" / "user.ini";
#else
    const fs::path expected = tmp.path() / "xdg" / "Vorsel Quibex" / "user.ini";
#endif
    // Asks the store for its path, because user_ini() names the fake manager's folder, which is
    // not used here.
    EXPECT_EQ(config->user_config_file(), expected);
    EXPECT_TRUE(fs::exists(config->user_config_file()));
}

TEST_F(ConfigStoreTest, ConcurrentSavesLeaveAWholeFile) {
    // Two stores on one file, each used by two threads, so the saves compete both inside a store
    // and between stores.
    auto a = make();
    auto b = make();
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            auto& store = i % 2 == 0 ? *a : *b;
            for (int n = 0; n < 50; ++n) {
                // Each thread writes its own address, so the contents keep changing and a save has
                // something to write. Which address ends up last is left open and not checked.
                store.set(key::email, "user" + std::to_string(i) + "@x");
                store.save_config();
            }
        });
    }
    // The threads use the stores and lambda captures by reference, so they must finish before the
    // file is read and the locals go.
    for (auto& t : threads)
        t.join();
    // Parsing is part of the check: a half-written line or a key written twice makes it throw.
    const IniDocument saved = IniDocument::read_file(user_ini().string());
    EXPECT_EQ(saved.section_names(), (std::vector<std::string>{"AUTH", "SETTINGS"}));
    // The four keys a first start writes: language, last_check, schedule_enabled and
    // auth_reprompt_interval.
    EXPECT_EQ(saved.section("SETTINGS").keys().size(), 4u);
}

}  // namespace
}  // namespace quibex

namespace quibex {
namespace {

// The store keeps whatever text it is given, so the reader of a number checks it. A number outside
// the range moves to the nearer bound, and a text that is no number gives the default.
TEST(CheckedSetting, OutOfRangeOrUnreadableValuesAreReplacedAndNamed) {
    struct Case {
        std::string raw;
        int used;
        std::string warning;  // empty: none
    };
    // The long row of nines does not fit an int and therefore counts as unreadable: it gives 20,
    // not the upper bound 1000. An empty value takes the default without a warning.
    const std::vector<Case> cases = {
        {"20", 20, ""},
        {"", 20, ""},
        {"0", 1, "Setting batch_size = 0 is outside 1..1000; using 1"},
        {"-5", 1, "Setting batch_size = -5 is outside 1..1000; using 1"},
        {"5000", 1000, "Setting batch_size = 5000 is outside 1..1000; using 1000"},
        {"abc", 20, "Setting batch_size = abc is not a whole number; using 20"},
        {"99999999999999999999999", 20, "is not a whole number; using 20"},
    };
    for (const auto& c : cases) {
        test::TempDir tmp;
        auto config = test::make_test_config(tmp.path(), "");
        config.store->set(key::batch_size, c.raw);
        test::LogCapture log;
        // The default of 20 comes first, then the bounds 1 and 1000, both allowed values
        // themselves.
        EXPECT_EQ(checked_int_setting(*config.store, key::batch_size, 20, 1, 1000), c.used)
            << c.raw;
        if (c.warning.empty()) {
            EXPECT_FALSE(log.contains("Setting batch_size")) << log.text();
        } else {
            EXPECT_TRUE(log.contains(c.warning)) << log.text();
        }
    }
}

}  // namespace
}  // namespace quibex
