/*
 * Tests the two checks on an installer file: reading the JSON answer about its signature, and
 * resolving its path. An answer passes only if status, thumbprint and timestamp are all right,
 * with the thumbprint looked up in a set of trusted signers that the caller passes in. Answers
 * that can be read but are not good enough end in one UpdateError, while text that is not JSON
 * ends in the parser's own exception, so callers meet two types.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <string>

#include "common/strings.h"
#include "temp_dir.h"
#include "update/release_settings.h"
#include "update/signature_check.h"
#include "update/update_error.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;

// Forty hex digits in upper case, the form in which the trusted set holds them.
const std::string signer = "0123456789ABCDEF0123456789ABCDEF01234567";

TEST(SignatureAnswer, AcceptsOnlyAValidTimestampedSignatureFromATrustedSigner) {
    const std::set<std::string> trusted{signer};
    const std::string lower = to_lower(signer);
    // The raw strings are cut where the thumbprint goes: the first ends with the opening quote of
    // the value and the next begins with its closing quote. The rows show that the thumbprint
    // ignores letter case while status does not, that timestamped must be a JSON true and not the
    // text "True", and that a missing or null thumbprint is a refusal and not a type error.
    const struct {
        std::string name;
        std::string output;
        bool accepted;
    } cases[] = {
        {"valid", R"({"status":"Valid","thumbprint":")" + signer + R"(","timestamped":true})",
         true},
        {"lower-case thumbprint",
         R"({"timestamped":true,"thumbprint":")" + lower + R"(","status":"Valid"})", true},
        {"byte-order mark and line end",
         "\xEF\xBB\xBF{\"status\":\"Valid\",\"thumbprint\":\"" + signer +
             "\",\"timestamped\":true}\r\n",
         true},
        {"no timestamp",
         R"({"status":"Valid","thumbprint":")" + signer + R"(","timestamped":false})", false},
        {"timestamp as text",
         R"({"status":"Valid","thumbprint":")" + signer + R"(","timestamped":"True"})", false},
        {"not signed", R"({"status":"NotSigned","thumbprint":null,"timestamped":false})", false},
        {"hash mismatch",
         R"({"status":"HashMismatch","thumbprint":")" + signer + R"(","timestamped":true})", false},
        {"status in another case",
         R"({"status":"valid","thumbprint":")" + signer + R"(","timestamped":true})", false},
        {"another signer",
         R"({"status":"Valid","thumbprint":")" + std::string(40, 'F') + R"(","timestamped":true})",
         false},
        {"no thumbprint", R"({"status":"Valid","thumbprint":null,"timestamped":true})", false},
        {"thumbprint missing", R"({"status":"Valid","timestamped":true})", false},
        {"not an object", R"(["Valid"])", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.accepted) {
            EXPECT_NO_THROW(check_signature_answer(c.output, trusted));
            continue;
        }
        try {
            check_signature_answer(c.output, trusted);
            ADD_FAILURE() << "accepted";
        } catch (const UpdateError& e) {
            // The same message for each refused row, so it does not tell which of the conditions
            // failed.
            EXPECT_STREQ(e.what(), "The update has no trusted, timestamped Vorsel signature");
            EXPECT_EQ(e.kind(), UpdateErrorKind::untrusted_signature);
        }
    }
    // An error text in place of JSON is not turned into an UpdateError; the library's parse_error
    // passes through.
    EXPECT_THROW(check_signature_answer("Get-AuthenticodeSignature : denied", trusted),
                 nlohmann::json::parse_error);
    EXPECT_THROW(check_signature_answer("", trusted), nlohmann::json::parse_error);
}

TEST(SignatureAnswer, TrustsTheBuildSettingsSignerOnly) {
    const auto trusted = trusted_signers();
    // The build setting is put into upper case for the set, so the answer below uses lower case to
    // show that the two still match.
    ASSERT_EQ(trusted, std::set<std::string>{to_upper(TRUSTED_SIGNER_THUMBPRINT)});
    EXPECT_NO_THROW(check_signature_answer(R"({"status":"Valid","thumbprint":")" +
                                               to_lower(TRUSTED_SIGNER_THUMBPRINT) +
                                               R"(","timestamped":true})",
                                           trusted));
}

// resolve_installer_path returns the real path, with links and "." removed, and looks at the
// ending in any letter case.
TEST(InstallerPath, MustExistAndEndInExeInAnyCase) {
    test::TempDir tmp;
    test::write_file(tmp / "Setup.EXE", "MZ");
    // Windows allows no double quote in a file name; the other characters still test the rule.
#ifdef _WIN32
    const std::string odd_name = "it's $HOME 'x'.exe";
#else
    const std::string odd_name = "it's $HOME \"x\".exe";
#endif
    // Quotes, blanks and a dollar sign must come through unchanged; only the ending decides.
    test::write_file(tmp / odd_name, "MZ");
    test::write_file(tmp / "Setup.msi", "package");
    test::write_file(tmp / "Setup.exe.txt", "text");
    // MinGW's library cannot make links; the path then goes through a "." only.
    std::error_code link_error;
    // The error_code overload reports a failure instead of throwing, so the test can fall back to
    // the plain folder.
    fs::create_directory_symlink(tmp.path(), tmp / "link", link_error);
    const fs::path via = link_error ? tmp.path() : tmp / "link";

    EXPECT_EQ(resolve_installer_path(tmp / "Setup.EXE"), tmp / "Setup.EXE");
    EXPECT_EQ(resolve_installer_path(via / "." / odd_name), tmp / odd_name);
    // A missing file is reported by the filesystem library before the ending matters: this name
    // does end in .exe.
    EXPECT_THROW(resolve_installer_path(tmp / "missing.exe"), fs::filesystem_error);
    // Both files exist, so only the ending can refuse them. Setup.exe.txt contains .exe, but not
    // at its end.
    for (const char* name : {"Setup.msi", "Setup.exe.txt"}) {
        SCOPED_TRACE(name);
        try {
            resolve_installer_path(tmp / name);
            ADD_FAILURE() << "accepted";
        } catch (const UpdateError& e) {
            EXPECT_STREQ(e.what(), "The update must be a Windows installer");
        }
    }
}

}  // namespace
}  // namespace quibex
