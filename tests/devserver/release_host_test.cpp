/*
 * Checks how the dev server hands out a release folder below /software: exact bytes, nothing from
 * outside the folder, scripted faults, and big downloads that are not held in memory. The fixture
 * creates the server for a temporary folder and then fills that folder with a manifest and an
 * installer, while a secret file lies one level above. The tests fetch with curl and compare the
 * result with what was written.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <fstream>

#include "curl_command.h"
#include "devserver.h"
#include "temp_dir.h"
#include "test_data.h"

namespace quibex::test {
namespace {

using nlohmann::json;

class ReleaseHost : public testing::Test {
  protected:
    static DevServer::Options serving(const std::filesystem::path& dir) {
        DevServer::Options options;
        options.release_dir = dir;
        return options;
    }

    // The server is a member, so it already exists when this body writes the files. It has to find
    // them at request time, not at start-up.
    ReleaseHost() {
        // The manifest starts with a UTF-8 byte order mark and has CRLF line ends, so a text
        // conversion on the way would break the byte comparison. The last hex escape ends only
        // because O is not a hex digit; a name starting with A to F would be read as part of it.
        write_file(release_dir / "Latest_Versions.txt",
                   "\xEF\xBB\xBFOther_Product: https://example.invalid/x.exe\r\n"
                   "Quibex_Windows: https://example.invalid/software/"
                   "Vorsel-Quibex-Setup-v1.2.0.exe\r\n");
        write_file(release_dir / "Vorsel-Quibex-Setup-v1.2.0.exe", installer);
        write_file(root.path() / "secret.txt", "do not serve");
    }

    CurlResult fetch(const std::string& path, std::vector<std::string> extra = {}) {
        extra.push_back(server.root_url() + path);
        return run_curl(extra);
    }

    TempDir root;
    // Built from root above and needed by server below, so the order of these members matters.
    std::filesystem::path release_dir = root.path() / "release";
    std::string installer = binary_content(700 * 1024 + 3, 9);
    DevServer server{serving(release_dir)};
};

TEST_F(ReleaseHost, ServesManifestAndInstallerByteForByte) {
    const auto manifest = fetch("/software/Latest_Versions.txt");
    EXPECT_EQ(manifest.status, 200);
    EXPECT_EQ(manifest.body, read_file(release_dir / "Latest_Versions.txt"));

    const auto download = fetch("/software/Vorsel-Quibex-Setup-v1.2.0.exe");
    EXPECT_EQ(download.status, 200);
    EXPECT_EQ(download.body, installer);

    EXPECT_EQ(fetch("/software/Vorsel-Quibex-Setup-v9.9.9.exe").status, 404);
}

TEST_F(ReleaseHost, RefusesEveryWayOutOfTheReleaseFolder) {
    const char* paths[] = {
        "/software/../secret.txt",   "/software/..%2Fsecret.txt",   "/software/%2E%2E%2Fsecret.txt",
        "/software/..%5Csecret.txt", "/software/%2e%2e/secret.txt", "/software/.%2E/secret.txt",
    };
    for (const auto* path : paths) {
        // Without --path-as-is curl would resolve ".." itself and the server would never see the
        // plain spelling. Exit code 0 means that the server answered instead of dropping the
        // connection.
        const auto result = fetch(path, {"--path-as-is"});
        EXPECT_EQ(result.exit_code, 0) << path;
        EXPECT_NE(result.status, 200) << path;
        EXPECT_EQ(result.body.find("do not serve"), std::string::npos) << path;
    }
}

TEST_F(ReleaseHost, ScriptedManifestAndCutDownloadReachTheClient) {
    server.script("manifest", json::array({{{"body", "Quibex_Windows: https://elsewhere\n"}}}));
    EXPECT_EQ(fetch("/software/Latest_Versions.txt").body, "Quibex_Windows: https://elsewhere\n");

    // A scripted redirect that curl follows to the installer.
    server.script("manifest",
                  json::array({{{"status", 302},
                                {"location", server.root_url() +
                                                 "/software/Vorsel-Quibex-Setup-v1.2.0.exe"}}}));
    const auto redirected = fetch("/software/Latest_Versions.txt", {"-L"});
    EXPECT_EQ(redirected.status, 200);
    EXPECT_EQ(redirected.body, installer);

    server.script("installer", json::array({{{"reset_after_bytes", 100 * 1024}}}));
    // The cut comes after 102400 of 716803 bytes. How much of that reaches curl is not fixed, so
    // the test accepts any shorter prefix of the installer.
    const auto cut = fetch("/software/Vorsel-Quibex-Setup-v1.2.0.exe");
    EXPECT_NE(cut.exit_code, 0);
    EXPECT_LT(cut.body.size(), installer.size());
    EXPECT_EQ(cut.body, installer.substr(0, cut.body.size()));

    EXPECT_EQ(fetch("/software/Vorsel-Quibex-Setup-v1.2.0.exe").body, installer);
}

// Peak resident memory of a process, in KiB.
long peak_resident_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // A line such as "VmHWM:   8124 kB" yields 8124: the label is six characters long, and
        // stol skips the blanks and stops at the unit.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    // Reached when the status file cannot be opened or has no such line.
    return -1;
}

TEST_F(ReleaseHost, StreamsAnInstallerLargerThanOneGibibyteFromDisk) {
    const auto big = release_dir / "Vorsel-Quibex-Setup-v2.0.0.exe";
    // 1073741824 + 4097 = 1073745921 bytes, just past 1 GiB and not a multiple of 4096.
    const off_t size = (off_t{1} << 30) + 4097;
    {
        // Sparse: the test needs the size, not the disk space.
        const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ASSERT_EQ(::pwrite(fd, "END", 3, size - 3), 3);
        ::close(fd);
    }
    // The body goes to /dev/null so that the test does not collect a gigabyte itself; the byte
    // count in the result is checked instead.
    const auto result = fetch("/software/Vorsel-Quibex-Setup-v2.0.0.exe", {"-o", "/dev/null"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.downloaded, static_cast<std::uint64_t>(size));
    // Serving from memory would need the whole gibibyte at once; the bound leaves room for a
    // sanitizer build's shadow memory.
    EXPECT_LT(peak_resident_kib(server.pid()), 512 * 1024);
}

}  // namespace
}  // namespace quibex::test
