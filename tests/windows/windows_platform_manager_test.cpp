/*
 * Exercises the Windows platform manager against real folders, environment variables and file
 * handles. The fixture points LOCALAPPDATA and USERPROFILE into a temporary directory, so the
 * folders the manager works out can be compared with exact paths and looked up on disk. The lock
 * tests open handles with chosen access and sharing and ask the manager about the same file while
 * the handle is held. The last test goes through the factory instead of the fixture's manager.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "common/path_text.h"
#include "log_capture.h"
#include "platform/platform_factory.h"
#include "platform/windows/windows_platform_manager.h"
#include "temp_dir.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;

class WindowsPlatformManagerTest : public ::testing::Test {
  protected:
    // Only builds the path; the folder itself is not created here. The space in the name makes the
    // tests cover paths that contain one.
    fs::path local() const { return tmp.path() / "Local AppData"; }
    // Must stay above the two environment members: members are initialised in declaration order,
    // and both of them build their value from tmp.
    test::TempDir tmp;
    test::ScopedEnv local_app_data{"LOCALAPPDATA", path_utf8(local())};
    test::ScopedEnv profile{"USERPROFILE", path_utf8(tmp.path() / "profile")};
    WindowsPlatformManager manager;
};

TEST_F(WindowsPlatformManagerTest, FoldersLieUnderLocalAppData) {
    EXPECT_EQ(manager.get_platform_name(), "Windows");
    EXPECT_EQ(manager.get_config_dir(), local());
    EXPECT_EQ(manager.get_app_data_dir(), local());
    // The true flag adds the Programs level, and the blanks around the name are dropped: " Vorsel
    // Quibex " ends up as Programs/Vorsel Quibex.
    EXPECT_EQ(manager.get_user_config_dir(true, " Vorsel Quibex "),
              local() / "Programs" / "Vorsel Quibex");
    EXPECT_EQ(manager.get_user_config_dir(false, "Vorsel Quibex"), local() / "Vorsel Quibex");
    // Asking for the user folder is enough to create it, including the missing parents.
    EXPECT_TRUE(fs::is_directory(local() / "Programs" / "Vorsel Quibex"));
    EXPECT_TRUE(fs::is_directory(local() / "Vorsel Quibex"));
    EXPECT_FALSE(manager.is_autostart_supported());
    EXPECT_FALSE(manager.setup_autostart(true, {}));
    EXPECT_FALSE(manager.is_autostart_enabled());
    EXPECT_EQ(manager.get_executable_path().filename(), "windows_platform_tests.exe");
}

TEST_F(WindowsPlatformManagerTest, WithoutLocalAppDataTheFoldersFail) {
    // Replaces the fixture's value within this test, so that the manager finds no usable folder
    // and has to throw rather than build a relative path.
    test::ScopedEnv unset("LOCALAPPDATA", "");
    EXPECT_THROW(manager.get_config_dir(), std::runtime_error);
    EXPECT_THROW(manager.get_user_config_dir(true, "Vorsel Quibex"), std::runtime_error);
}

TEST_F(WindowsPlatformManagerTest, UploadRootIsTheConfiguredOneOrDocumentsVorsel) {
    std::error_code ec;
    if (fs::exists("C:/Vorsel", ec))
        GTEST_SKIP() << "C:/Vorsel exists on this machine; the fallback cannot be seen";
    test::LogCapture log;
    const fs::path fallback = tmp.path() / "profile" / "Documents" / "Vorsel";
    EXPECT_EQ(manager.resolve_upload_path(std::nullopt), fallback);
    EXPECT_TRUE(fs::is_directory(fallback)) << "the fallback is created";
    // A configured path of blanks only counts as none and gives the same fallback as nullopt.
    EXPECT_EQ(manager.resolve_upload_path(std::string("   ")), fallback);
    EXPECT_TRUE(log.contains("Using default base_path: " + path_utf8(fallback)));

    EXPECT_EQ(manager.resolve_upload_path(std::string("  D:\\Drop Folder\\  ")),
              fs::path(L"D:\\Drop Folder\\"));
    // The path is trimmed but the log keeps the raw setting: two blanks stand before D: in
    // addition to the one after the colon, and two follow the final backslash.
    EXPECT_TRUE(log.contains("Using configured base_path:   D:\\Drop Folder\\  ")) << log.text();
}

TEST_F(WindowsPlatformManagerTest, UploadRootPrefersAnExistingCVorsel) {
    std::error_code ec;
    if (fs::exists("C:/Vorsel", ec))
        GTEST_SKIP() << "C:/Vorsel belongs to this machine; not touched";
    // Wine's C: drive lives in the test's own prefix; the folder goes again at once.
    ASSERT_TRUE(fs::create_directory("C:/Vorsel"));
    // The answer is taken while the folder exists and checked only after the folder is removed
    // again.
    const fs::path root = manager.get_default_upload_root();
    fs::remove("C:/Vorsel", ec);
    EXPECT_EQ(root, fs::path("C:/Vorsel"));
    EXPECT_FALSE(fs::exists(tmp.path() / "profile" / "Documents" / "Vorsel")) << "no fallback made";
}

// The lock test against handles that other code holds on the file, as another program would.
TEST_F(WindowsPlatformManagerTest, FileIsLockedWhileHeldWithoutWriteSharing) {
    const fs::path file = tmp.path() / "scan 1.pdf";
    test::write_file(file, "%PDF");
    struct Case {
        const char* holder;
        DWORD access;
        DWORD share;
        bool locked;
    };
    // What decides is whether the holder shares writing, not whether it writes itself:
    // GENERIC_READ with FILE_SHARE_READ is locked, while GENERIC_WRITE with all three share flags
    // is not. Access 0 marks the row for which no handle is opened.
    const Case cases[] = {
        {"nobody", 0, 0, false},
        {"a writer that shares nothing", GENERIC_WRITE, 0, true},
        {"a reader that denies writers", GENERIC_READ, FILE_SHARE_READ, true},
        {"a reader that shares writing", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
        {"a writer that shares everything", GENERIC_WRITE,
         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
    };
    for (const auto& c : cases) {
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.access != 0) {
            held = CreateFileW(file.wstring().c_str(), c.access, c.share, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE) << c.holder;
        }
        EXPECT_EQ(manager.is_file_locked(file), c.locked) << c.holder;
        // Closed before the next row, since a handle left open would make the next CreateFileW
        // fail with a sharing violation.
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
    }
    EXPECT_EQ(test::read_file(file), "%PDF") << "the test writes nothing";
}

TEST_F(WindowsPlatformManagerTest, LockTestNeverCreatesAFile) {
    // Renamed or deleted between listing and test: it must not come back as an empty file.
    const fs::path gone = tmp.path() / "gone.pdf";
    // The result is left open on purpose; only the side effect on the directory counts.
    manager.is_file_locked(gone);
    EXPECT_FALSE(fs::exists(gone));
}

TEST_F(WindowsPlatformManagerTest, ReadOnlyFileIsLockedOnlyWhileHeldWithoutReadSharing) {
    const fs::path file = tmp.path() / "readonly.pdf";
    test::write_file(file, "x");
    ASSERT_TRUE(SetFileAttributesW(file.wstring().c_str(), FILE_ATTRIBUTE_READONLY));
    // Finds out whether the read-only attribute really stops a write open here. Where it does not,
    // the situation this test needs cannot be set up.
    HANDLE probe = CreateFileW(file.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        SetFileAttributesW(file.wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
        GTEST_SKIP() << "this file system lets the user write read-only files (Wine run as root)";
    }
    // Nobody can be writing it: it is ready, not skipped forever.
    EXPECT_FALSE(manager.is_file_locked(file));
    // Share mode 0 refuses even readers. That matters because a read-only file refuses a write
    // open with or without a holder, so only a refused read can tell that somebody has it.
    HANDLE held = CreateFileW(file.wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(manager.is_file_locked(file)) << "held by a program that shares nothing";
    CloseHandle(held);
    // Windows does not delete a file that carries the read-only attribute, so it is cleared before
    // the temporary directory goes.
    SetFileAttributesW(file.wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(PlatformFactoryTest, WindowsGetsItsOwnManagers) {
    EXPECT_EQ(PlatformFactory::get_platform_name(), "windows");
    auto first = PlatformFactory::create_platform_manager();
    auto second = PlatformFactory::create_platform_manager();
    EXPECT_NE(dynamic_cast<WindowsPlatformManager*>(first.get()), nullptr);
    // Both objects are alive at the same time, so different addresses prove that the factory made
    // two managers.
    EXPECT_NE(first.get(), second.get());
}

}  // namespace
}  // namespace quibex
