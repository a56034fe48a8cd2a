#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "child_process.h"
#include "platform/linux/linux_platform_manager.h"
#include "platform/platform_factory.h"
#include "temp_dir.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;

class LinuxPlatformManagerTest : public ::testing::Test {
  protected:
    LinuxPlatformManager manager() const {
        return LinuxPlatformManager({tmp.path(), tmp.path() / "xdg"});
    }
    test::TempDir tmp;
};

TEST_F(LinuxPlatformManagerTest, FoldersFollowXdgAndTheHomeFolder) {
    auto m = manager();
    EXPECT_EQ(m.get_user_config_dir(true, " Vorsel Quibex "), tmp.path() / "xdg" / "Vorsel Quibex");
    EXPECT_TRUE(fs::is_directory(tmp.path() / "xdg" / "Vorsel Quibex"));
    EXPECT_EQ(m.resolve_upload_path(std::nullopt), tmp.path() / "Documents" / "Vorsel");
    EXPECT_TRUE(fs::is_directory(tmp.path() / "Documents" / "Vorsel"));
    EXPECT_EQ(m.resolve_upload_path("  /data/in  "), fs::path("/data/in"));
    EXPECT_EQ(m.resolve_upload_path("   "), tmp.path() / "Documents" / "Vorsel");

    LinuxPlatformManager no_xdg({tmp.path(), std::nullopt});
    EXPECT_EQ(no_xdg.get_config_dir(), tmp.path() / ".config");
}

TEST_F(LinuxPlatformManagerTest, FileOpenForWritingByAnotherProcessIsLocked) {
    const fs::path file = tmp / "doc.pdf";
    test::write_file(file, "data");
    auto m = manager();
    EXPECT_FALSE(m.is_file_locked(file));

    {
        // A writer in another process holds the file open.
        test::ChildProcess writer({"sh", "-c", "exec 3>>\"$0\"; exec sleep 60", file.string()});
        bool locked = false;
        for (int i = 0; i < 100 && !locked; ++i) {
            locked = m.is_file_locked(file);
            if (!locked)
                usleep(20000);
        }
        EXPECT_TRUE(locked);
    }
    {
        test::ChildProcess reader({"sh", "-c", "exec 3<\"$0\"; exec sleep 60", file.string()});
        usleep(200000);
        EXPECT_FALSE(m.is_file_locked(file)) << "readers do not hold a file";
    }
    EXPECT_FALSE(m.is_file_locked(file));
}

// The lock test holds a read lease for a moment; a program that opens the file for writing in
// that moment breaks the lease, and the kernel tells the holder with SIGIO, which ends a
// process that has not said otherwise. The window is made wide here: after one lock test, the
// child holds a lease itself while a writer comes.
TEST_F(LinuxPlatformManagerTest, AWriterBreakingTheLeaseDoesNotEndTheProcess) {
    const fs::path file = tmp / "scanned.pdf";
    test::write_file(file, "page 1");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        manager().is_file_locked(file);
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fcntl(fd, F_SETLEASE, F_RDLCK) != 0)
            ::_exit(3);
        const pid_t writer = ::fork();
        if (writer == 0) {
            // Blocks until the lease is given up.
            const int w = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            ::_exit(w >= 0 ? 0 : 4);
        }
        ::usleep(300000);
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        ::close(fd);
        int writer_status = 0;
        ::waitpid(writer, &writer_status, 0);
        ::_exit(WIFEXITED(writer_status) ? WEXITSTATUS(writer_status) : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(LinuxPlatformManagerTest, FilesOfAnotherAccountAreNotTakenForLocked) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two accounts";
    // Owned by one account, tested by another that can neither lease nor write them: one it may
    // read, one it may not even read (its read test names that one; "locked" would hide it).
    struct Case {
        const char* name;
        fs::perms perms;
    };
    const Case cases[] = {
        {"theirs.pdf", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read},
        {"secret.pdf", fs::perms::owner_read | fs::perms::owner_write},
    };
    fs::permissions(tmp.path(), fs::perms::all, fs::perm_options::add);
    for (const auto& c : cases) {
        const fs::path file = tmp / c.name;
        test::write_file(file, "data");
        ASSERT_EQ(::chown(file.c_str(), 65533, 65533), 0);
        fs::permissions(file, c.perms, fs::perm_options::replace);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
            ::_exit(manager().is_file_locked(file) ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0)
            << c.name << " (1: taken for locked, 3: could not change account)";
    }
}

TEST_F(LinuxPlatformManagerTest, LockTestNeverCreatesAFile) {
    // Renamed or deleted between listing and test: it must not come back as an empty file.
    const fs::path gone = tmp / "gone.pdf";
    manager().is_file_locked(gone);
    EXPECT_FALSE(fs::exists(gone));
}

TEST_F(LinuxPlatformManagerTest, AutostartEntryInstallDetectRemove) {
    auto m = manager();
    const fs::path file = tmp.path() / "xdg" / "autostart" / "vorsel-quibex.desktop";
    EXPECT_TRUE(m.is_autostart_supported());
    EXPECT_FALSE(m.is_autostart_enabled());
    ASSERT_TRUE(m.setup_autostart(true, {"--config", "/home/u/conf/config.ini"}));
    EXPECT_TRUE(m.is_autostart_enabled());
    const std::string entry = test::read_file(file);
    const std::string exe = m.get_executable_path().string();
    for (const std::string& line : std::vector<std::string>{
             "[Desktop Entry]", "Type=Application", "Name=Vorsel Quibex",
             "Exec=\"" + exe + "\" \"--config\" \"/home/u/conf/config.ini\"",
             "Comment=Carries documents from your drop folders to the upload service",
             "X-GNOME-Autostart-enabled=true"}) {
        EXPECT_NE(("\n" + entry).find("\n" + line + "\n"), std::string::npos) << line << "\n"
                                                                              << entry;
    }
    // The icon is a file that exists, wherever the program runs from.
    const auto icon_at = entry.find("\nIcon=/");
    ASSERT_NE(icon_at, std::string::npos) << entry;
    const auto icon_end = entry.find('\n', icon_at + 1);
    EXPECT_TRUE(fs::is_regular_file(entry.substr(icon_at + 6, icon_end - icon_at - 6))) << entry;

    EXPECT_TRUE(m.setup_autostart(false, {}));
    EXPECT_FALSE(m.is_autostart_enabled());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(m.setup_autostart(false, {})) << "removing twice still succeeds";
}

TEST_F(LinuxPlatformManagerTest, AutostartExecQuotesEachArgument) {
    // Quoting escapes ", `, $ and \ with a backslash; the file's string rules then double every
    // backslash, and % is doubled so that it is no field code.
    struct Case {
        const char* argument;
        const char* written;
    };
    for (auto c : {Case{"/plain/config.ini", R"("/plain/config.ini")"},
                   Case{"/with space/c.ini", R"("/with space/c.ini")"},
                   Case{R"(/a"b/$HOME/`x`)", R"("/a\\"b/\\$HOME/\\`x\\`")"},
                   Case{R"(/back\slash)", R"("/back\\\\slash")"},
                   Case{"/100%/c.ini", R"("/100%%/c.ini")"}}) {
        auto m = manager();
        ASSERT_TRUE(m.setup_autostart(true, {c.argument}));
        const std::string entry =
            test::read_file(tmp.path() / "xdg" / "autostart" / "vorsel-quibex.desktop");
        EXPECT_NE(entry.find("\" " + std::string(c.written) + "\n"), std::string::npos)
            << c.argument << "\n"
            << entry;
    }
    // A line break would end the key early and start a line of its own.
    EXPECT_FALSE(manager().setup_autostart(true, {"--config", "/a\nExec=/bin/evil"}));
}

TEST(PlatformFactory, PlatformNames) {
    struct Case {
        const char* os;
        const char* name;
    };
    for (auto c : {Case{"Linux", "linux"}, Case{"Darwin", "macos"}, Case{"Windows", "windows"},
                   Case{"FreeBSD", "unknown"}}) {
        EXPECT_EQ(PlatformFactory::platform_name_for(c.os), c.name);
    }
    EXPECT_EQ(PlatformFactory::get_platform_name(), "linux");
    EXPECT_NE(dynamic_cast<LinuxPlatformManager*>(PlatformFactory::create_platform_manager().get()),
              nullptr);
}

}  // namespace
}  // namespace quibex
