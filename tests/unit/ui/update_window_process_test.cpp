// The update window process around its window: the info file, the start-up log and the exit
// status, with a stand-in window and no configuration of the user's.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/path_text.h"
#include "temp_dir.h"
#include "ui/update/update_window_process.h"
#include "update/base_update_client.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing log fails the comparison
// that follows instead of throwing. Binary mode keeps line ends as they were written.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the config, the client and the window, while the info file and the log are real files
// in a temporary folder.
class UpdateWindowProcessTest : public testing::Test {
  protected:
    UpdateWindowProcessTest() {
        fs::create_directories(temp);
        services.temp_dir = temp;
        services.load_config = [] { return std::shared_ptr<ConfigStore>(); };
        // The client can never be created here, so the tests that reach the window also show that
        // it opens without one.
        services.create_client =
            [](std::shared_ptr<ConfigStore>) -> std::shared_ptr<BaseUpdateClient> {
            throw std::runtime_error("no client in this test");
        };
        // Records what the window was given before it may fail, and checks that the info file is
        // still there while the window is open; removing it belongs after this call.
        services.show_window = [this](const UpdateWindowRequest& request) {
            shown = request.info;
            EXPECT_TRUE(fs::exists(request.info_file)) << "the window still has its file";
            if (window_fails)
                throw std::runtime_error("no display");
        };
    }
    void write_info(const std::string& content) {
        std::ofstream(info_file, std::ios::binary) << content;
    }
    // The log is named after the info file with a suffix, but lies in the temporary folder and not
    // beside that file.
    std::string startup_log() const {
        return read(temp / "quibex_update_k3y.json.child_startup.log");
    }
    int run(std::ostream& out) {
        return run_from_cli({"--info-file", path_utf8(info_file)}, out, services);
    }

    test::TempDir dir;
    fs::path temp = dir.path() / "temp";
    fs::path info_file = dir.path() / "quibex_update_k3y.json";
    UpdateWindowProcessServices services;
    std::optional<UpdateInfo> shown;
    bool window_fails = false;
};

TEST_F(UpdateWindowProcessTest, ShowsTheWindowThenRemovesTheInfoFile) {
    write_info(
        R"({"version": "1.2.0", "downloadUrl": "https://h/software/S.exe", "isCritical": true})");
    std::ostringstream out;
    EXPECT_EQ(run(out), 0);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->shown_version(), "1.2.0");
    EXPECT_TRUE(shown->is_critical);
    EXPECT_FALSE(fs::exists(info_file));
    const std::string log = startup_log();
    // A match at position 0 means that the starting line is the very first one in the log.
    EXPECT_EQ(log.rfind("[UPDATE-CHILD] starting; info_file=" + path_utf8(info_file) + "\n", 0), 0u)
        << log;
    EXPECT_NE(
        log.find("[UPDATE-CHILD] info loaded; keys=['version', 'downloadUrl', 'isCritical']\n"),
        std::string::npos);
    EXPECT_NE(log.find("[UPDATE-CHILD] failed to create update_client: no client in this test\n"),
              std::string::npos);
}

TEST_F(UpdateWindowProcessTest, AFailingWindowStillRemovesTheInfoFile) {
    write_info(R"({"version": "1.2.0"})");
    window_fails = true;
    std::ostringstream out;
    // The exception must reach the caller, so the info file has to be removed on the way out as
    // well as after a normal return.
    EXPECT_THROW(run(out), std::runtime_error);
    EXPECT_FALSE(fs::exists(info_file));
    EXPECT_NE(startup_log().find("[UPDATE-CHILD] dialog failed: no display\n"), std::string::npos);
}

TEST_F(UpdateWindowProcessTest, MissingOrUnreadableInfoFiles) {
    std::ostringstream out;
    // A missing file is reported by exit status 2 and a message, whereas the unreadable contents
    // below end in an exception.
    EXPECT_EQ(run(out), 2);
    EXPECT_EQ(out.str(), "Missing info file: " + path_utf8(info_file) + "\n");
    EXPECT_NE(startup_log().find("[UPDATE-CHILD] missing info file: "), std::string::npos);

    // Broken syntax, two valid values that are not objects, and bytes that are not UTF-8. In these
    // cases the window must not open and the file stays.
    for (const char* content : {"{\"version\": ", "[1, 2]", "\"1.2.0\"", "\xFF\xFE{}"}) {
        write_info(content);
        EXPECT_ANY_THROW(run(out)) << content;
        EXPECT_FALSE(shown);
        EXPECT_TRUE(fs::exists(info_file)) << "kept for a look at it";
    }
    EXPECT_NE(startup_log().find("[UPDATE-CHILD] failed reading info file: "), std::string::npos);
    // The option without its value and an empty command line are both usage errors.
    EXPECT_THROW(run_from_cli({"--info-file"}, out, services), UpdateUsageError);
    EXPECT_THROW(run_from_cli({}, out, services), UpdateUsageError);
}

TEST_F(UpdateWindowProcessTest, StartUpLogLinesAndAnUnusableFolder) {
    append_child_startup_log(info_file, temp, "one");
    EXPECT_EQ(startup_log(), "[UPDATE-CHILD] one\n");
    // An unusable temporary folder: the log goes nowhere, and nothing throws.
    append_child_startup_log(info_file, dir.path() / "no" / "such", "two");
}

}  // namespace
}  // namespace quibex
