/*
 * Checks the two ways to get no download or no client at all: sources and checksums that are
 * refused up front, and a platform without an update client. Both groups share one fixture, which
 * supplies the client, the signature verifier and the list of leftover files, and both read the
 * captured log to see why nothing came back.
 */
#include <gtest/gtest.h>

#include <string>

#include "update/create_update_client.h"
#include "update_fixture.h"

namespace quibex {
namespace {

using DownloadRules = test::UpdateClientTest;

// Every case fails before a request is made (the HTTP client refuses to be called) and
// leaves nothing behind; the log names the kind only, never the address.
TEST_F(DownloadRules, RefusedSourcesAndChecksumsNeverReachTheNetwork) {
    // One digit short of a SHA-256 in hex, so adding "aa" gives 65 digits, and adding "g" gives
    // the right length of 64 with one bad digit.
    const std::string digits63(63, 'a');
    const struct {
        std::string name;
        std::string source;
        std::optional<std::string> checksum;
    } cases[] = {
        {"missing file name", "", std::nullopt},
        {"another host", "https://elsewhere.example/software/Vorsel-Quibex-Setup-v1.2.0.exe",
         std::nullopt},
        {"release host with a port",
         "https://" + std::string(RELEASE_HOST) + ":8443/software/Vorsel-Quibex-Setup-v1.2.0.exe",
         std::nullopt},
        {"bare name of another file", "Vorsel-Quibex-Setup-v1.2.0.msi", std::nullopt},
        {"bare name with a query", "Vorsel-Quibex-Setup-v1.2.0.exe?elsewhere.example",
         std::nullopt},
        {"bare name climbing out", "../Vorsel-Quibex-Setup-v1.2.0.exe", std::nullopt},
        {"63-digit checksum", "Vorsel-Quibex-Setup-v1.2.0.exe", digits63},
        {"65-digit checksum", "Vorsel-Quibex-Setup-v1.2.0.exe", digits63 + "aa"},
        {"empty checksum", "Vorsel-Quibex-Setup-v1.2.0.exe", ""},
        {"checksum of blanks", "Vorsel-Quibex-Setup-v1.2.0.exe", "   "},
        {"checksum with a non-hex digit", "Vorsel-Quibex-Setup-v1.2.0.exe", digits63 + "g"},
    };
    auto client = make_client();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case lets the whole log be compared, so a second line or a
        // leftover from the previous case would fail.
        test::LogLines log;
        // An empty checksum string is refused here, while std::nullopt means that no checksum was
        // given.
        EXPECT_EQ(client->download_update(c.source, c.checksum), std::nullopt);
        EXPECT_EQ(log.text(), "error|Update download rejected (InvalidData)\n");
        EXPECT_TRUE(leftovers().empty());
    }
    // Checked once after the loop: seen gathers calls over the whole table, so one call in any
    // case would show.
    EXPECT_TRUE(verifier->seen.empty());
    EXPECT_EQ(client->download_installer(std::nullopt), std::nullopt);
}

using CreateUpdateClient = test::UpdateClientTest;

TEST_F(CreateUpdateClient, OnlyWindowsHasAnUpdateClient) {
    test::LogLines log;
#ifdef _WIN32
    auto client = create_update_client(config);
    // The factory returns the interface, so the cast is what proves which client was built.
    EXPECT_NE(dynamic_cast<ManifestUpdateClient*>(client.get()), nullptr) << log.text();
#else
    EXPECT_EQ(create_update_client(config), nullptr);
    EXPECT_NE(log.text().find("info|Update client not supported for platform: linux "
                              "(Windows only)\n"),
              std::string::npos)
        << log.text();
#endif
}

}  // namespace
}  // namespace quibex
