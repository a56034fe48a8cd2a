// VorselQuibex.exe as a user runs it, against the Linux quibex-devserver (started by
// with_devserver.sh with --auto-approve): sign in, upload a dropped file, sign out. The user's
// folders are private temp folders whose names hold non-ASCII letters and blanks, and the
// configuration names the upload root as a Windows path.
#include <gtest/gtest.h>

#include "child_process.h"
#include "common/path_text.h"
#include "devserver_peer.h"
#include "platform/process_info.h"
#include "temp_dir.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;

class ExecutableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        peer = test::DevServerPeer::from_environment();
        if (!peer)
            GTEST_SKIP() << "needs the devserver: run through with_devserver.sh";
        // The upload root with backslashes, as a Windows user writes it.
        const std::string root = path_utf8(upload_root().make_preferred());
        test::write_file(config_file(), "[DIRECTORIES]\nbase_dir = " + root +
                                            "\n\n[SETTINGS]\nupload_url = " + peer->base_url() +
                                            "\n");
    }

    fs::path local_app_data() const { return tmp.path() / utf8_path("Lokale Daten J\xC3\xBCrgen"); }
    fs::path user_dir() const { return local_app_data() / "Programs" / "Vorsel Quibex"; }
    fs::path upload_root() const { return tmp.path() / utf8_path("Ablage \xC3\x9C"); }
    fs::path config_file() const { return tmp.path() / "Vorsel Config" / "config.ini"; }

    std::vector<std::string> env() const {
        return {"LOCALAPPDATA=" + path_utf8(local_app_data()),
                "USERPROFILE=" + path_utf8(tmp.path() / "profile")};
    }

    test::CommandResult run(std::vector<std::string> args) {
        args.insert(args.begin(), path_utf8(program_dir() / "VorselQuibex.exe"));
        args.push_back("--config");
        args.push_back(path_utf8(config_file()));
        auto result = test::run_command(args, env());
        std::erase(result.output, '\r');
        return result;
    }

    // As typed at a cmd prompt: the bare program name, which cmd resolves to the console
    // launcher VorselQuibex.com before the windowed .exe. A batch file carries the line, so that
    // the quotes reach cmd exactly as a user would type them.
    test::CommandResult run_from_cmd(const std::string& arguments) {
        const fs::path script = tmp.path() / "typed.cmd";
        test::write_file(script, "@\"" + path_utf8(program_dir() / "VorselQuibex") + "\" " +
                                     arguments + " --config \"" + path_utf8(config_file()) +
                                     "\"\r\n@exit /b %ERRORLEVEL%\r\n");
        auto result = test::run_command({"cmd.exe", "/c", path_utf8(script)}, env());
        std::erase(result.output, '\r');
        return result;
    }

    static fs::path program_dir() { return platform::executable_path().parent_path(); }

    std::optional<test::DevServerPeer> peer;
    test::TempDir tmp;
};

TEST_F(ExecutableTest, SignInUploadADroppedFileAndSignOut) {
    const auto signed_in = run({"--sign-in", "user@example.invalid"});
    ASSERT_EQ(signed_in.exit_code, 0) << signed_in.output;
    EXPECT_NE(signed_in.output.find("TOKEN-SAVED\n"), std::string::npos) << signed_in.output;
    EXPECT_TRUE(fs::exists(user_dir() / "token.dpapi")) << "the token is kept with DPAPI";
    const std::string user_ini = test::read_file(user_dir() / "user.ini");
    EXPECT_NE(user_ini.find("oauth_token = \n"), std::string::npos) << user_ini;

    const std::string name = "Bericht M\xC3\xBCller 1.pdf";
    const fs::path dropped = upload_root() / "Upload Folders" / "ToVorsel" / utf8_path(name);
    test::write_file(dropped, "%PDF-1.4 dropped");
    test::age_file(dropped, 120);  // older than the minute a file must rest

    const auto uploaded = run({"--upload-now"});
    EXPECT_EQ(uploaded.exit_code, 0) << uploaded.output;
    const auto received = peer->received();
    ASSERT_EQ(received.size(), 1u) << uploaded.output;
    EXPECT_EQ(received[0]["file_name"], name);
    EXPECT_EQ(received[0]["relative_folder_path"], "ToVorsel");
    EXPECT_FALSE(fs::exists(dropped)) << "delivered files move to the backup tree";
    bool backed_up = false;
    for (const auto& entry : fs::recursive_directory_iterator(upload_root() / "backup"))
        backed_up = backed_up || entry.path().filename() == utf8_path(name);
    EXPECT_TRUE(backed_up);

    // One daily log in the user's folder, with the request line and no token.
    const fs::path logs = user_dir() / "logs";
    ASSERT_TRUE(fs::is_directory(logs));
    std::string log_text;
    for (const auto& entry : fs::directory_iterator(logs))
        log_text += test::read_file(entry.path());
    EXPECT_NE(
        log_text.find("HTTP POST http://127.0.0.1/uploadservicetest/api/upload/multiple -> 200"),
        std::string::npos)
        << log_text;

    const auto signed_out = run({"--sign-out"});
    EXPECT_EQ(signed_out.exit_code, 0) << signed_out.output;
    EXPECT_FALSE(fs::exists(user_dir() / "token.dpapi"));
    EXPECT_EQ(run({"--upload-now"}).exit_code, 2) << "signed out, nothing can be sent";
}

}  // namespace
}  // namespace quibex

namespace quibex {
namespace {

TEST_F(ExecutableTest, FromCmdTheConsoleLauncherHandsOverArgumentsOutputAndStatus) {
    ASSERT_TRUE(fs::exists(program_dir() / "VorselQuibex.com"));
    const auto signed_in = run_from_cmd("--sign-in user@example.invalid");
    ASSERT_EQ(signed_in.exit_code, 0) << signed_in.output;
    EXPECT_NE(signed_in.output.find("TOKEN-SAVED\n"), std::string::npos) << signed_in.output;

    const fs::path dropped = upload_root() / "Upload Folders" / "ToVorsel" / "from cmd.pdf";
    test::write_file(dropped, "%PDF-1.4 from cmd");
    test::age_file(dropped, 120);
    const auto uploaded = run_from_cmd("--upload-now");
    EXPECT_EQ(uploaded.exit_code, 0) << uploaded.output;
    EXPECT_NE(uploaded.output.find("Upload successful"), std::string::npos) << uploaded.output;
    EXPECT_EQ(peer->received().size(), 1u);

    EXPECT_EQ(run_from_cmd("--sign-out").exit_code, 0);
    const auto refused = run_from_cmd("--upload-now");
    EXPECT_EQ(refused.exit_code, 2) << "the program's own status reaches cmd: " << refused.output;
    EXPECT_FALSE(refused.output.empty());
}

}  // namespace
}  // namespace quibex

namespace quibex {
namespace {

// Drop folders deep inside synced folders: the files' full paths pass the 260 characters that
// Windows once allowed. Each file is staged, delivered and backed up, or refused and
// quarantined, under its long path.
TEST_F(ExecutableTest, FilesPastTwoHundredSixtyCharactersAreDeliveredOrQuarantined) {
    const fs::path root = tmp.path() / "Synced Team Folder" /
                          ("Projects and Reports of the Department " + std::string(80, 'x'));
    test::write_file(config_file(),
                     "[DIRECTORIES]\nbase_dir = " + path_utf8(fs::path(root).make_preferred()) +
                         "\n\n[SETTINGS]\nupload_url = " + peer->base_url() + "\n");
    ASSERT_EQ(run({"--sign-in", "user@example.invalid"}).exit_code, 0);
    // The server refuses one file with a reason that sends it straight to quarantine.
    peer->control("POST", "reject",
                  {{"pattern", "refused*"}, {"error", "File exceeds the size limit"}});

    const fs::path drop = root / "Upload Folders" / "ToVorsel";
    const std::string tail = " quarterly statement with all appendices " + std::string(90, 'y');
    const std::string delivered = "delivered" + tail + ".pdf";
    const std::string refused = "refused" + tail + ".pdf";
    for (const std::string& name : {delivered, refused}) {
        const fs::path file = drop / utf8_path(name);
        ASSERT_GT(file.wstring().size(), 260u);
        test::write_file(file, "%PDF-1.4 " + name);
        test::age_file(file, 120);
    }

    const auto uploaded = run({"--upload-now"});
    const auto received = peer->received();
    ASSERT_EQ(received.size(), 1u) << uploaded.output;
    EXPECT_EQ(received[0]["file_name"], delivered);
    EXPECT_EQ(received[0]["size"], 9 + delivered.size());
    EXPECT_FALSE(fs::exists(drop / utf8_path(delivered)));
    EXPECT_FALSE(fs::exists(drop / utf8_path(refused)));

    std::vector<fs::path> backed_up, quarantined;
    for (const auto& entry : fs::recursive_directory_iterator(root / "backup"))
        if (entry.path().filename() == utf8_path(delivered))
            backed_up.push_back(entry.path());
    for (const auto& entry : fs::recursive_directory_iterator(root / "System" / "Failed"))
        if (entry.path().filename() == utf8_path(refused))
            quarantined.push_back(entry.path());
    ASSERT_EQ(backed_up.size(), 1u) << uploaded.output;
    EXPECT_EQ(test::read_file(backed_up[0]), "%PDF-1.4 " + delivered);
    ASSERT_EQ(quarantined.size(), 1u) << uploaded.output;
    EXPECT_EQ(test::read_file(quarantined[0]), "%PDF-1.4 " + refused);
    EXPECT_GT(quarantined[0].wstring().size(), 300u);
}

}  // namespace
}  // namespace quibex
