/*
 * Covers the path from the text of the update list to a PendingUpdate. parse_manifest picks the
 * single entry of this program out of the list, and installer_info judges an address and reads the
 * version from its file name. Both are run through expect_case, which takes a table row and either
 * compares the record or checks the message and kind of the UpdateError. The address rules hold
 * for manifest entries too, so the wrong_host and wrong_name messages appear in both tables.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/strings.h"
#include "update/installer_info.h"
#include "update/parse_manifest.h"
#include "update/release_settings.h"
#include "update/update_error.h"

namespace quibex {
namespace {

const std::string host(RELEASE_HOST);
// Reads host, so it must stay below it: objects at namespace scope in one file are initialised
// from top to bottom.
const std::string installer_120 = "https://" + host + "/software/Vorsel-Quibex-Setup-v1.2.0.exe";

// These texts are compared in full, so a change of wording in the update code has to be repeated
// here.
constexpr const char* one_entry = "The update list must contain exactly one Quibex_Windows entry";
constexpr const char* wrong_host = "The installer must use the Vorsel HTTPS download host";
constexpr const char* wrong_name = "Invalid desktop installer filename";

// One table row. A row with a version expects success and ignores error; a row without one expects
// an UpdateError with exactly that error text.
struct Case {
    std::string name;
    std::string input;
    std::optional<std::string> version;  // the expected version, or none for a failure
    std::string error = "";
    std::string url = "";  // the expected downloadUrl when it is not the input's address
};

// Runs `operation` and compares its record or its failure with the case.
template <typename Operation>
void expect_case(const Case& c, Operation operation) {
    // A failed ASSERT leaves only this helper, so the caller's loop still runs the remaining rows;
    // the trace tells which row failed.
    SCOPED_TRACE(c.name);
    try {
        const PendingUpdate info = operation(c.input);
        ASSERT_TRUE(c.version) << "accepted with version " << info.version;
        EXPECT_EQ(info.version, *c.version);
        // For installer_info the input is itself the address and must come back as written. A
        // manifest row has to give url, because its input is the whole text.
        EXPECT_EQ(info.download_url, c.url.empty() ? c.input : c.url);
    } catch (const UpdateError& e) {
        // Only UpdateError is caught. Another exception type leaves the test body, and GoogleTest
        // reports it as a failure and skips the remaining rows.
        EXPECT_FALSE(c.version) << "refused: " << e.what();
        EXPECT_EQ(e.what(), c.error);
        EXPECT_EQ(e.kind(), UpdateErrorKind::invalid_data);
    }
}

TEST(ParseManifest, TakesTheOneEntryOfThisProgram) {
    const std::string bom = "\xEF\xBB\xBF";
    const Case cases[] = {
        {"byte-order mark and other products",
         bom + "Quibex_Mac: https://" + host + "/software/other.dmg\nQuibex_Windows: " +
             installer_120 + "\nOther_Product: https://elsewhere.example/x.exe\n",
         "1.2.0", "", installer_120},
        {"several byte-order marks", bom + bom + "Quibex_Windows: " + installer_120, "1.2.0", "",
         installer_120},
        {"label in lower case, spaces before the colon",
         "  quibex_windows :  " + installer_120 + "   \r\n", "1.2.0", "", installer_120},
        {"address on the next line", "Quibex_Windows:\n\n\t" + installer_120 + "\n", "1.2.0", "",
         installer_120},
        {"colon on the next line", "Quibex_Windows\n: " + installer_120, "1.2.0", "",
         installer_120},
        {"address ends at a no-break space",
         "Quibex_Windows: " + installer_120 + "\xC2\xA0(stable)", "1.2.0", "", installer_120},
        {"address ends at an ideographic space",
         "Quibex_Windows: " + installer_120 + "\xE3\x80\x80note", "1.2.0", "", installer_120},
        {"upper-case scheme",
         "Quibex_Windows: HTTPS://" + host + "/software/Vorsel-Quibex-Setup-v1.2.0-RC3.exe",
         "1.2.0-RC3", "", "HTTPS://" + host + "/software/Vorsel-Quibex-Setup-v1.2.0-RC3.exe"},
        {"other labels only",
         "Quibex_Mac: https://" + host + "/x\nQuibex_Windows_Beta: " + installer_120, std::nullopt,
         one_entry},
        {"empty text", "", std::nullopt, one_entry},
        {"label after other text on its line", "# Quibex_Windows: " + installer_120, std::nullopt,
         one_entry},
        {"two labels with the same address",
         "Quibex_Windows: " + installer_120 + "\nQuibex_Windows: " + installer_120, std::nullopt,
         one_entry},
        {"a second label without an address",
         "Quibex_Windows: " + installer_120 + "\nQUIBEX_WINDOWS:\n", std::nullopt, one_entry},
        {"http address: a label but no entry",
         "Quibex_Windows: http://" + host + "/software/Vorsel-Quibex-Setup-v1.2.0.exe",
         std::nullopt, one_entry},
        {"label without a colon", "Quibex_Windows " + installer_120, std::nullopt, one_entry},
        {"scheme without an address", "Quibex_Windows: https://", std::nullopt, one_entry},
        {"entry on another host",
         "Quibex_Windows: https://elsewhere.example/software/Vorsel-Quibex-Setup-v1.2.0.exe",
         std::nullopt, wrong_host},
        {"entry with a wrong file name",
         "Quibex_Windows: https://" + host + "/software/Vorsel-Quibex-Setup-v1.2.0.msi",
         std::nullopt, wrong_name},
    };
    for (const auto& c : cases)
        expect_case(c, [](const std::string& text) { return parse_manifest(text); });
}

// The host is judged before the file name: a bare file name, a query or a fragment gives
// wrong_host even though the name itself is right. The path ignores letter case, but the host does
// not, and even the default port 443 must not be written out.
TEST(InstallerInfo, AcceptsOnlyTheInstallerNameOnTheReleaseHost) {
    const std::string base = "https://" + host;
    const Case cases[] = {
        {"plain release", installer_120, "1.2.0"},
        {"any letter case in the path", base + "/SOFTWARE/vorsel-quibex-setup-V1.2.0.EXE", "1.2.0"},
        {"release candidate as written", base + "/software/Vorsel-Quibex-Setup-v2.0.0.1rc4.exe",
         "2.0.0.1rc4"},
        {"upper-case scheme", "HTTPS://" + host + "/software/Vorsel-Quibex-Setup-v1.2.0.exe",
         "1.2.0"},
        {"http", "http://" + host + "/software/Vorsel-Quibex-Setup-v1.2.0.exe", std::nullopt,
         wrong_host},
        {"port 443", base + ":443/software/Vorsel-Quibex-Setup-v1.2.0.exe", std::nullopt,
         wrong_host},
        {"empty port", base + ":/software/Vorsel-Quibex-Setup-v1.2.0.exe", std::nullopt,
         wrong_host},
        {"query", installer_120 + "?x=1", std::nullopt, wrong_host},
        {"fragment", installer_120 + "#top", std::nullopt, wrong_host},
        {"user name", "https://user@" + host + "/software/Vorsel-Quibex-Setup-v1.2.0.exe",
         std::nullopt, wrong_host},
        {"user and password",
         "https://user:secret@" + host + "/software/Vorsel-Quibex-Setup-v1.2.0.exe", std::nullopt,
         wrong_host},
        {"host in another case",
         "https://" + to_upper(host) + "/software/Vorsel-Quibex-Setup-v1.2.0.exe", std::nullopt,
         wrong_host},
        {"host as a prefix of another",
         base + ".evil.example/software/Vorsel-Quibex-Setup-v1.2.0.exe", std::nullopt, wrong_host},
        {"no scheme", "//" + host + "/software/Vorsel-Quibex-Setup-v1.2.0.exe", std::nullopt,
         wrong_host},
        {"a bare file name", "Vorsel-Quibex-Setup-v1.2.0.exe", std::nullopt, wrong_host},
        {"two-number version", base + "/software/Vorsel-Quibex-Setup-v1.2.exe", std::nullopt,
         wrong_name},
        {"msi package", base + "/software/Vorsel-Quibex-Setup-v1.2.0.msi", std::nullopt,
         wrong_name},
        {"another folder", base + "/downloads/Vorsel-Quibex-Setup-v1.2.0.exe", std::nullopt,
         wrong_name},
        {"a folder in between", base + "/software/beta/Vorsel-Quibex-Setup-v1.2.0.exe",
         std::nullopt, wrong_name},
        {"dot segments", base + "/software/../software/Vorsel-Quibex-Setup-v1.2.0.exe",
         std::nullopt, wrong_name},
        {"no version", base + "/software/Vorsel-Quibex-Setup-v.exe", std::nullopt, wrong_name},
        {"text after the version", base + "/software/Vorsel-Quibex-Setup-v1.2.0-beta.exe",
         std::nullopt, wrong_name},
        {"encoded slash", base + "/software%2FVorsel-Quibex-Setup-v1.2.0.exe", std::nullopt,
         wrong_name},
        {"trailing line break", installer_120 + "\n", std::nullopt, wrong_name},
    };
    for (const auto& c : cases)
        expect_case(c, [](const std::string& url) { return installer_info(url); });
}

// The calls in the table above leave the host out and so use the release host; here a given host
// replaces it rather than adding to it.
TEST(InstallerInfo, ChecksAgainstTheGivenHost) {
    const std::string url = "https://localhost/software/Vorsel-Quibex-Setup-v3.0.0.exe";
    EXPECT_EQ(installer_info(url, "localhost").version, "3.0.0");
    // The same address passes in the table above, so the host argument alone causes the refusal.
    EXPECT_THROW(installer_info(installer_120, "localhost"), UpdateError);
    // Takes the last part of the path without being told which host is acceptable.
    EXPECT_EQ(installer_file_name(url), "Vorsel-Quibex-Setup-v3.0.0.exe");
}

}  // namespace
}  // namespace quibex
