// What the terminal modes tell the user, cause by cause: the console line names what really
// happened, and the exit status agrees with the README's table.
#include <gtest/gtest.h>

#include <functional>

#include "child_process.h"
#include "devserver.h"
#include "temp_dir.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A client configuration in a temp folder, signed in to its own devserver.
struct Client {
    // `tmp` and `server` are members and so complete before this body runs, which needs the
    // server's address and a token it issued.
    Client() {
        write_base(server.base_url());
        test::write_file(tmp / "core" / "config.ini", "");
        sign_in_with(server.create_token());
    }
    // `more` follows the upload_url line, so its keys belong to [SETTINGS] until it opens a
    // section of its own: "schedule_enabled = False\n[AUTH]\nbatch_size = 2\n" sets the first
    // there and the second in [AUTH].
    void write_base(const std::string& upload_url, const std::string& more = "") {
        // A build-tree binary is a development run: it reads config_dev.ini beside --config.
        test::write_file(tmp / "core" / "config_dev.ini",
                         "[DIRECTORIES]\nbase_dir = " + root().string() +
                             "\n[SETTINGS]\nupload_url = " + upload_url + "\n" + more);
    }
    void sign_in_with(const std::string& token) {
        test::write_file(token_file(), token);
        // `replace` sets the mode to exactly 0600, whatever the umask left for group and others.
        fs::permissions(token_file(), fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::replace);
    }
    void drop(const std::string& name) {
        const fs::path path = root() / "Upload Folders" / "ToVorsel" / name;
        test::write_file(path, "content of " + name);
        test::age_file(path, 7200);
    }
    fs::path root() const { return tmp.path() / "root"; }
    fs::path user_dir() const { return tmp / "xdg" / "Vorsel Quibex"; }
    fs::path token_file() const { return user_dir() / "token"; }
    // Both folder variables lead into the temp folder, so the program's per-user folder is
    // user_dir() and not that of whoever runs the tests; the file token store makes it read the
    // token that sign_in_with() wrote.
    test::CommandResult run(const std::string& mode) const {
        return test::run_command(
            {QUIBEX_EXE, mode, "--config", (tmp / "core" / "config.ini").string()},
            {"HOME=" + tmp.path().string(), "XDG_CONFIG_HOME=" + (tmp / "xdg").string(),
             "QUIBEX_TOKEN_STORE=file"});
    }

    test::TempDir tmp;
    test::DevServer server;
};

TEST(ConsoleOutcomes, EachCauseHasItsOwnLineAndExitStatus) {
    struct Case {
        std::string cause;
        std::function<void(Client&)> setup;
        std::string mode;
        std::string line;
        // 0 also covers runs that had nothing to do, 1 stands for a refused file, 2 for a run that
        // was blocked or a sign-out that did not happen.
        int status;
    };
    const std::vector<Case> cases = {
        {"nothing to send", [](Client&) {}, "--upload-now", "No files found to upload", 0},
        {"a file delivered", [](Client& c) { c.drop("a.pdf"); }, "--upload-now",
         "Upload successful - 1 files", 0},
        {"a file refused",
         [](Client& c) {
             c.drop("a.pdf");
             c.server.reject("a.pdf", "Rejected by policy");
         },
         "--upload-now", "Upload failed - 1 files", 1},
        {"no token", [](Client& c) { fs::remove(c.token_file()); }, "--upload-now",
         "Not signed in - run 'vorsel-quibex --sign-in <e-mail address>' first", 2},
        {"wrong upload_url", [](Client& c) { c.write_base(c.server.base_url() + "/wrong"); },
         "--upload-now", "Upload blocked - the service answered HTTP 404 at http://127.0.0.1", 2},
        {"token unknown to the service", [](Client& c) { c.sign_in_with("forgotten-token"); },
         "--upload-now",
         "The service no longer knows this sign-in - sign in again with 'vorsel-quibex "
         "--sign-in <e-mail address>'",
         2},
        {"service busy",
         [](Client& c) {
             // Each scripted answer serves one request, and after the last one the service answers
             // normally again. The list must therefore cover each attempt the client makes: two
             // for the 429 here, four for the 503 below.
             c.server.script("validate", json::array({{{"status", 429}}, {{"status", 429}}}));
         },
         "--upload-now", "Upload blocked - the service answered HTTP 429 at http://127.0.0.1", 2},
        {"service failing",
         [](Client& c) {
             c.server.script(
                 "validate",
                 json::array(
                     {{{"status", 503}}, {{"status", 503}}, {{"status", 503}}, {{"status", 503}}}));
         },
         "--upload-now", "Upload blocked - the service answered HTTP 503 at http://127.0.0.1", 2},
        {"service down", [](Client& c) { c.server.stop(); }, "--upload-now",
         "Upload blocked - server unreachable at http://127.0.0.1", 2},
        {"malformed user.ini",
         [](Client& c) { test::write_file(c.user_dir() / "user.ini", "no section here\n"); },
         "--upload-now", "Malformed configuration file: ", 2},
        {"sign-out", [](Client&) {}, "--sign-out", "You are signed out", 0},
        {"sign-out without a token", [](Client& c) { fs::remove(c.token_file()); }, "--sign-out",
         "Nobody is signed in on this device.", 0},
        {"sign-out of a session the service ended",
         [](Client& c) { c.sign_in_with("forgotten-token"); }, "--sign-out",
         "The session had already ended on the service; the token was removed here.", 0},
        {"sign-out refused",
         [](Client& c) {
             // The session has not ended on the service, so the token stays and the status is 2,
             // unlike the forgotten session above.
             c.server.script("deactivate", json::array({{{"status", 500}}}));
         },
         "--sign-out", "You are still signed in on this device.", 2},
    };
    for (const auto& c : cases) {
        // A fresh client and devserver for each row, so no script, token or dropped file carries
        // over into the next.
        Client client;
        c.setup(client);
        const auto result = client.run(c.mode);
        EXPECT_NE(result.output.find(c.line), std::string::npos) << c.cause << ":\n"
                                                                 << result.output;
        EXPECT_EQ(result.exit_code, c.status) << c.cause << ":\n" << result.output;
        EXPECT_EQ(result.output.find("already running"), std::string::npos) << c.cause;
        // Checked both ways: the message must appear for "no token" and be absent for the others,
        // even for a token the service has forgotten. The comparison is by the text of `cause`, so
        // renaming that row means changing it here too.
        EXPECT_EQ(result.output.find("Not signed in") != std::string::npos, c.cause == "no token")
            << c.cause << ": only a missing token is reported as not signed in\n"
            << result.output;
    }
}

TEST(ConsoleOutcomes, SignOutOfAnEndedSessionRemovesTheLocalToken) {
    Client client;
    client.sign_in_with("forgotten-token");
    EXPECT_EQ(client.run("--sign-out").exit_code, 0);
    // The second run is the proof: it reports that nobody is signed in, as it does when the token
    // file is missing.
    const auto again = client.run("--sign-out");
    EXPECT_NE(again.output.find("Nobody is signed in on this device."), std::string::npos)
        << again.output;
}

TEST(FirstStart, SettingsOfTheGivenConfigurationReachUserIni) {
    // Either mode can be a user's first run, so each gets a new client.
    for (const std::string mode : {"--upload-now", "--sign-out"}) {
        Client client;
        client.write_base(client.server.base_url(),
                          "schedule_enabled = False\n[AUTH]\nbatch_size = 2\n");
        // Nothing in Client writes user.ini, so what is read after the run was put there by the
        // run itself.
        ASSERT_FALSE(fs::exists(client.user_dir() / "user.ini"));
        client.run(mode);
        const std::string user_ini = test::read_file(client.user_dir() / "user.ini");
        EXPECT_NE(user_ini.find("batch_size = 2\n"), std::string::npos) << mode << "\n" << user_ini;
        EXPECT_NE(user_ini.find("schedule_enabled = False\n"), std::string::npos) << mode << "\n"
                                                                                  << user_ini;
    }
}

}  // namespace
}  // namespace quibex
