/*
 * Runs the real update client against a local HTTPS server: first the version check with its
 * stored state, then the installer download. A test publishes files in the release folder or
 * scripts a single answer, calls the client, and then compares the result, the state file, the log
 * and the files left on disk. Time comes from the fixture's clock, so the tests move it by hand.
 * The server reads the same folder that the tests write to, which lets a manifest change between
 * two checks of one client.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/sha256.h"
#include "common/strings.h"
#include "common/time_format.h"
#include "devserver.h"
#include "update/update_error.h"
#include "update_fixture.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using test::read_file;
using test::write_file;

// The loopback devserver plays the release host over HTTPS with a CA of its own. Addresses
// name "127.0.0.1" without a port, exactly as production addresses name the release host.
class ReleaseHostTest : public test::UpdateClientTest {
  protected:
    // The folder has to exist before the server is started on it. Files may be added afterwards,
    // as the tests do.
    ReleaseHostTest() {
        fs::create_directories(release_dir());
        test::DevServer::Options server_options;
        server_options.tls = true;
        server_options.release_dir = release_dir();
        server = std::make_unique<test::DevServer>(server_options);
    }

    // Name, port and CA file must all come from the running server. The port goes only here,
    // because an address in a manifest that names a port would be refused.
    UpdateClientOptions served_options() {
        auto o = options();
        o.release_host.name = "127.0.0.1";
        o.release_host.port = static_cast<std::uint16_t>(server->port());
        o.release_host.ca_file = server->ca_file();
        o.http_client = nullptr;  // the platform backend, as in production
        return o;
    }
    std::unique_ptr<ManifestUpdateClient> served_client() { return make_client(served_options()); }

    static std::string installer_url(const std::string& version) {
        return "https://127.0.0.1/software/Vorsel-Quibex-Setup-v" + version + ".exe";
    }
    // The other product carries the higher version 9.9.9, so a parser that took the wrong line
    // would offer that instead.
    static std::string manifest_for(const std::string& version) {
        return "Quibex_Mac: https://127.0.0.1/software/Vorsel-Quibex-v9.9.9.dmg\n"
               "Quibex_Windows: " +
               installer_url(version) + "\n";
    }
    void publish_manifest(const std::string& content) {
        write_file(release_dir() / "Latest_Versions.txt", content);
    }
    fs::path release_dir() const { return tmp / "release"; }
    // Has to use the same format and the same clock as the client's last_checked, since the two
    // are compared as text.
    std::string now_text() const { return format_local(clock->now(), "%Y-%m-%dT%H:%M:%S"); }

    // Runs a check that must fail; returns the error's message.
    std::string failing_check(ManifestUpdateClient& client) {
        // Catches std::exception and not just UpdateError, because a lost connection may surface
        // as a different type.
        try {
            client.check_for_updates();
        } catch (const std::exception& e) {
            return e.what();
        }
        // Records the failure without leaving the test; the empty string then fails the caller's
        // comparison too.
        ADD_FAILURE() << "the check succeeded";
        return {};
    }

    // Declared in the derived fixture, so it is destroyed, and the server with it, before the
    // members of the base fixture.
    std::unique_ptr<test::DevServer> server;
};

TEST_F(ReleaseHostTest, ThePublishedVersionDecidesWhatIsAvailable) {
    auto client = served_client();
    const struct {
        std::string published;
        bool newer;
    } cases[] = {
        {"1.2.0", true},      {"1.1.1", false},    {"1.1.1.0", false}, {"1.0.9", false},
        {"1.1.1-RC2", false}, {"1.1.2-rc1", true}, {"1.1.1.1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.published);
        // Without a step of the clock, last_checked could still hold the previous row's time and
        // the comparison below would pass unnoticed.
        clock->advance(std::chrono::minutes(1));
        publish_manifest(manifest_for(c.published));
        const PendingUpdate published{c.published, installer_url(c.published)};

        const auto found = client->check_for_updates();
        EXPECT_EQ(found, c.newer ? std::optional(published) : std::nullopt);
        EXPECT_EQ(client->last_error(), std::nullopt);
        const json state = client->state();
        EXPECT_EQ(state["available"], c.newer ? json(published) : json(nullptr));
        EXPECT_EQ(state["last_error"], nullptr);
        EXPECT_EQ(state["last_checked"], now_text());
        // Covers the empty case as well: with nothing newer, both sides are std::nullopt.
        EXPECT_EQ(client->cached_update(), found);
        EXPECT_FALSE(client->should_check_update());
    }
}

TEST_F(ReleaseHostTest, AManifestOfAtMost128KiBIsRead) {
    const std::string entry = manifest_for("2.0.0");
    const std::string filler_label = "Other_Product: ";
    // Pads with one long line of another product so that the total is exactly size; the final 1 is
    // the line break. The size must exceed the entry and label together, or the unsigned
    // subtraction wraps around.
    const auto manifest_of_size = [&](std::size_t size) {
        return entry + filler_label +
               std::string(size - entry.size() - filler_label.size() - 1, 'x') + "\n";
    };
    auto client = served_client();

    publish_manifest(manifest_of_size(131072));
    // Makes sure that the padding hit the limit exactly; otherwise the two checks would not test
    // the boundary between 131072 and 131073 bytes.
    ASSERT_EQ(fs::file_size(release_dir() / "Latest_Versions.txt"), 131072U);
    EXPECT_EQ(client->check_for_updates()->version, "2.0.0");

    // The same client is used again, so the failure must replace the clean state of the check
    // before.
    publish_manifest(manifest_of_size(131073));
    ASSERT_EQ(fs::file_size(release_dir() / "Latest_Versions.txt"), 131073U);
    EXPECT_EQ(failing_check(*client), "Update manifest exceeds the size limit");
    EXPECT_EQ(client->last_error(), "SizeLimit");
    EXPECT_EQ(client->state()["last_error"], "SizeLimit");
}

TEST_F(ReleaseHostTest, AnswersOtherThan200AreRefused) {
    auto client = served_client();
    // The redirects point at a manifest that offers a newer version: following one would have
    // found it.
    write_file(release_dir() / "Elsewhere.txt", manifest_for("9.9.9"));
    const std::string elsewhere = server->root_url() + "/software/Elsewhere.txt";
    for (int status : {301, 302, 307, 500, 503}) {
        SCOPED_TRACE(status);
        // Scripts one answer for the next manifest request. It is used up by the check below,
        // which is why the request after the loop gets the server's own 404.
        server->script("manifest", json::array({{{"status", status}, {"location", elsewhere}}}));
        EXPECT_EQ(failing_check(*client),
                  "Update manifest returned HTTP " + std::to_string(status));
        EXPECT_EQ(client->state()["last_error"], "HTTPError");
    }
    // Nothing published at all.
    EXPECT_EQ(failing_check(*client), "Update manifest returned HTTP 404");
    // An error page larger than any manifest is judged by its status first.
    server->script("manifest",
                   json::array({{{"status", 503}, {"body", std::string(300 * 1024, 'e')}}}));
    EXPECT_EQ(failing_check(*client), "Update manifest returned HTTP 503");
    EXPECT_EQ(client->state()["last_error"], "HTTPError");
}

// A failed check tells nothing about what is published: the earlier find stays offered, and
// the check time moves on so that the start-up check is not repeated within the day.
TEST_F(ReleaseHostTest, AFailingCheckKeepsTheAvailableRecordAndUpdatesTheCheckTime) {
    auto client = served_client();
    publish_manifest(manifest_for("2.0.0"));
    // The record that each failure below must leave in place.
    const auto found = client->check_for_updates();
    ASSERT_TRUE(found);

    // The rows run in order on one client and one server. "service gone" has to be last, since
    // nothing answers after it. The second row publishes two Quibex_Windows entries, and the lone
    // byte E9 in the fourth is not valid UTF-8.
    const struct {
        std::string name;
        std::function<void()> arrange;
        std::string message;
        std::string kind;
    } cases[] = {
        {"server error",
         [&] {
             server->script("manifest", json::array({{{"status", 500}}}));
         },
         "Update manifest returned HTTP 500", "HTTPError"},
        {"two entries", [&] { publish_manifest(manifest_for("2.0.0") + manifest_for("2.0.1")); },
         "The update list must contain exactly one Quibex_Windows entry", "InvalidData"},
        {"installer on another host",
         [&] {
             publish_manifest(
                 "Quibex_Windows: https://elsewhere.example/software/"
                 "Vorsel-Quibex-Setup-v3.0.0.exe\n");
         },
         "The installer must use the Vorsel HTTPS download host", "InvalidData"},
        {"not UTF-8", [&] { publish_manifest(manifest_for("2.0.0") + "caf\xE9\n"); },
         "The update manifest is not UTF-8 text", "DecodeError"},
        {"service gone", [&] { server->stop(); }, "", "ConnectionError"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two hours per row make ten in total, which stays within a day, so it is the comparison
        // of last_checked that proves that each failure moved the time.
        clock->advance(std::chrono::hours(2));
        c.arrange();
        const std::string message = failing_check(*client);
        // The text of a connection failure depends on the platform backend, so that row leaves
        // message empty and only the kind is compared.
        if (!c.message.empty()) {
            EXPECT_EQ(message, c.message);
        }
        EXPECT_EQ(client->last_error(), c.kind);
        const json state = client->state();
        // Even the row that publishes 3.0.0 on another host must neither replace nor clear the
        // earlier 2.0.0.
        EXPECT_EQ(state["available"], json(*found));
        EXPECT_EQ(state["last_error"], c.kind);
        EXPECT_EQ(state["last_checked"], now_text());
        EXPECT_EQ(client->cached_update(), found);
        EXPECT_FALSE(client->should_check_update());
    }
}

TEST_F(ReleaseHostTest, AnEditedDownloadAddressGivesNoCachedUpdate) {
    auto client = served_client();
    publish_manifest(manifest_for("2.0.0"));
    ASSERT_TRUE(client->check_for_updates());
    ASSERT_TRUE(client->cached_update());

    // Only the host changes; version and file name stay right. The edit is made behind the back of
    // a client that has just returned the record, so cached_update must read the file again and
    // judge the address anew instead of answering from memory.
    json state = json::parse(read_file(state_file()));
    state["available"]["downloadUrl"] =
        "https://elsewhere.example/software/Vorsel-Quibex-Setup-v2.0.0.exe";
    write_file(state_file(), state.dump());
    EXPECT_EQ(client->cached_update(), std::nullopt);
}

// Adds a published installer to the running server. The base constructor has finished by then, so
// the folder exists, and name is already set because member initialisers run before the
// constructor body.
class ReleaseDownloadTest : public ReleaseHostTest {
  protected:
    ReleaseDownloadTest() {
        // Several chunks of every size the transport may use, and not a multiple of any.
        for (int i = 0; content.size() < 300000; ++i)
            content += "MZ installer block " + std::to_string(i) + "\n";
        write_file(release_dir() / name, content);
        // Taken from the finished content, so it must stay below the loop that builds it.
        digest = sha256_hex(content);
    }

    const std::string name = "Vorsel-Quibex-Setup-v2.0.0.exe";
    std::string content;
    std::string digest;
};

TEST_F(ReleaseDownloadTest, AGoodDownloadIsVerifiedAndKeptInAPrivateFolder) {
    auto client = served_client();
    // The second row shows that blanks around a checksum are dropped and that letter case does not
    // matter in it.
    const struct {
        std::string name;
        std::string source;
        std::optional<std::string> checksum;
    } cases[] = {
        {"bare name, no checksum", name, std::nullopt},
        {"address, checksum in upper case with blanks", installer_url("2.0.0"),
         "  " + to_upper(digest) + "\n"},
        {"address with an upper-case scheme", "HTTPS://127.0.0.1/software/" + name, digest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // seen grows with each call, so it is cleared to let the comparison below prove exactly
        // one call per download.
        verifier->seen.clear();
        test::LogLines log;
        const auto path = client->download_update(c.source, c.checksum);
        ASSERT_TRUE(path);
        EXPECT_EQ(path->filename(), name);
        EXPECT_EQ(read_file(*path), content);
        // The verifier must get the very path that is returned, and seen_content shows that the
        // file was complete when it was asked.
        EXPECT_EQ(verifier->seen, std::vector<fs::path>{*path});
        EXPECT_EQ(verifier->seen_content, content);
        const fs::path folder = path->parent_path();
        EXPECT_EQ(folder.parent_path(), downloads());
        EXPECT_TRUE(starts_with(folder.filename().string(), "vorsel-update-"));
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        // The mask keeps the nine permission bits; 0700 leaves access to the owner only.
        EXPECT_EQ(info.st_mode & 0777, 0700U);
        // Counts the entries of the folder: the installer alone, with no partial file beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
        EXPECT_EQ(log.text(), "");
        fs::remove_all(folder);
    }
}

TEST_F(ReleaseDownloadTest, TheRecordsChecksumIsUsedAndAnEmptyOneFallsBackToHashSha256) {
    auto client = served_client();
    PendingUpdate record{"2.0.0", installer_url("2.0.0")};
    // Well formed but not the digest of the content, so the refusal comes from comparing the two.
    record.checksum = std::string(64, '0');
    EXPECT_EQ(client->download_installer(record), std::nullopt);

    // In a record an empty checksum counts as absent and hash_sha256 takes its place. Passed
    // straight to download_update, an empty string is refused.
    record.checksum = "";
    record.hash_sha256 = digest;
    const auto path = client->download_installer(record);
    ASSERT_TRUE(path);
    EXPECT_EQ(read_file(*path), content);
}

// Every failure ends in one log line with the kind, no file left behind, and nothing.
TEST_F(ReleaseDownloadTest, AFailedDownloadLeavesNothingBehind) {
    auto client = served_client();
    // Each row breaks one thing only. The signature row uses the right digest, so the download
    // gets as far as the verifier; the redirect row has no checksum, so only the status can stop
    // it.
    const struct {
        std::string name;
        std::string source;
        std::optional<std::string> checksum;
        std::function<void()> arrange;
        std::string kind;
    } cases[] = {
        {"wrong checksum", name, std::string(64, 'a'), [] {}, "ChecksumMismatch"},
        {"not published", "Vorsel-Quibex-Setup-v2.0.1.exe", digest, [] {}, "HTTPError"},
        {"server error", name, digest,
         [&] {
             server->script("installer", json::array({{{"status", 500}}}));
         },
         "HTTPError"},
        {"redirect", name, std::nullopt,
         [&] {
             server->script("installer", json::array({{{"status", 302}}}));
         },
         "HTTPError"},
        {"signature refused", name, digest, [&] { verifier->refuse = true; }, "UntrustedSignature"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset before arrange, because arrange may set it again for this row.
        verifier->refuse = false;
        c.arrange();
        test::LogLines log;
        EXPECT_EQ(client->download_update(c.source, c.checksum), std::nullopt);
        EXPECT_EQ(log.text(), "error|Update download rejected (" + c.kind + ")\n");
        EXPECT_TRUE(leftovers().empty());
    }
}

TEST_F(ReleaseDownloadTest, ABrokenTransferLeavesNothingBehind) {
    auto client = served_client();
    // The connection drops after 100000 of at least 300000 bytes, so a part of the file has
    // already arrived.
    server->script("installer", json::array({{{"reset_after_bytes", 100000}}}));
    test::LogLines log;
    EXPECT_EQ(client->download_update(name, digest), std::nullopt);
    // The kind is left open because it depends on how the backend reports a dropped connection.
    EXPECT_TRUE(starts_with(log.text(), "error|Update download rejected (")) << log.text();
    EXPECT_TRUE(leftovers().empty());
    // A partial file must never get as far as the signature check.
    EXPECT_TRUE(verifier->seen.empty());
}

TEST_F(ReleaseDownloadTest, AnInstallerOverOneGibibyteIsRefused) {
    const std::string big = "Vorsel-Quibex-Setup-v3.0.0.exe";
    {
        // Sparse: the test costs no disk space on the serving side.
        std::ofstream out(release_dir() / big, std::ios::binary);
    }
    // The stream has been closed by the end of its block, so the empty file exists and can be
    // extended. 1073741824 is 1024 * 1024 * 1024, and the extra byte puts it just over the limit.
    fs::resize_file(release_dir() / big, 1073741824ULL + 1);
    auto client = served_client();
    test::LogLines log;
    EXPECT_EQ(client->download_update(big, std::nullopt), std::nullopt);
    EXPECT_EQ(log.text(), "error|Update download rejected (SizeLimit)\n");
    EXPECT_TRUE(leftovers().empty());
    EXPECT_TRUE(verifier->seen.empty());
}

}  // namespace
}  // namespace quibex
