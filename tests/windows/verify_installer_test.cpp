#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/path_text.h"
#include "common/strings.h"
#include "platform/process_info.h"
#include "temp_dir.h"
#include "update/release_settings.h"
#include "update/signature_check.h"
#include "update/update_error.h"
#include "update/windows/powershell_installer_verifier.h"
#include "wine_only.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The fallback applies only when SystemRoot is unset. Set-up and teardown both use this path, so
// they replace and restore the same file.
fs::path powershell_location() {
    const char* root = std::getenv("SystemRoot");
    return fs::path(root != nullptr ? root : "C:\\Windows") / "System32" / "WindowsPowerShell" /
           "v1.0" / "powershell.exe";
}

// Puts the stand-in where the check runs PowerShell from, for the whole suite, and puts the
// prefix's own program back afterwards.
class VerifyInstallerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!test::running_under_wine())
            return;
        const fs::path target = powershell_location();
        fs::create_directories(target.parent_path());
        // The original must be moved away first, because copy_file without options fails when the
        // target exists.
        if (fs::exists(target))
            fs::rename(target, backup());
        fs::copy_file(platform::executable_path().parent_path() / "powershell-stand-in.exe",
                      target);
    }
    static void TearDownTestSuite() {
        if (!test::running_under_wine())
            return;
        std::error_code ec;
        fs::remove(powershell_location(), ec);
        if (fs::exists(backup()))
            fs::rename(backup(), powershell_location(), ec);
    }
    static fs::path backup() {
        return powershell_location().parent_path() / "powershell.exe.quibex-test-backup";
    }

    void SetUp() override {
        // The set-up above does nothing outside Wine, so without this skip the test bodies would
        // run the real PowerShell.
        if (!test::running_under_wine())
            GTEST_SKIP() << "replaces the system's PowerShell: only in Wine's test prefix";
    }

    // An installer with blanks, quotes and dollar signs in its path: they must reach PowerShell
    // through the variable, never through the command text.
    fs::path installer() {
        // The upper-case extension also checks that .EXE counts as an installer. The file is
        // written on the first call in a test, and later calls return the same path.
        const fs::path file = tmp.path() / "Vorsel 'Setup' $HOME" / "Setup 1.1.2.EXE";
        if (!fs::exists(file))
            test::write_file(file, "MZ");
        return file;
    }
    nlohmann::json record() const {
        return nlohmann::json::parse(test::read_file(tmp.path() / "record.json"));
    }
    // The stand-in's behaviour for the next check.
    void answer(const std::string& out, int status = 0, int sleep_ms = 0) {
        // Destroys the previous settings first, so that their destructors run before the new
        // values are set and not after.
        vars.clear();
        vars.push_back(std::make_unique<test::ScopedEnv>("QUIBEX_STAND_IN_STDOUT", out));
        vars.push_back(
            std::make_unique<test::ScopedEnv>("QUIBEX_STAND_IN_EXIT", std::to_string(status)));
        vars.push_back(std::make_unique<test::ScopedEnv>("QUIBEX_STAND_IN_SLEEP_MS",
                                                         std::to_string(sleep_ms)));
        // Only a failing run writes to standard error; the tests look for "boom" in the
        // exception's message.
        vars.push_back(std::make_unique<test::ScopedEnv>(
            "QUIBEX_STAND_IN_STDERR", status != 0 ? "Get-Authenticode: boom" : ""));
    }

    test::TempDir tmp;
    // Must stay below tmp: members are initialised in the order of declaration, and this one uses
    // its path.
    test::ScopedEnv record_to{"QUIBEX_STAND_IN_RECORD", path_utf8(tmp.path() / "record.json")};
    std::vector<std::unique_ptr<test::ScopedEnv>> vars;
};

// Builds one line of JSON as the script's answer. An empty thumbprint becomes a bare null:
// signature("NotSigned", "", false) gives
// {"status":"NotSigned","thumbprint":null,"timestamped":false}.
std::string signature(const std::string& status, const std::string& thumbprint, bool stamped) {
    return R"({"status":")" + status + R"(","thumbprint":)" +
           (thumbprint.empty() ? std::string("null") : "\"" + thumbprint + "\"") +
           R"(,"timestamped":)" + (stamped ? "true" : "false") + "}";
}

TEST_F(VerifyInstallerTest, AnswersOfTheSignatureScript) {
    const std::string trusted(TRUSTED_SIGNER_THUMBPRINT);
    const std::string other = "1111111111111111111111111111111111111111";
    enum class Outcome { accepted, untrusted, process_failed, not_json };
    struct Case {
        const char* name;
        std::string out;
        int status;
        Outcome outcome;
    };
    // The non-zero exit comes with an otherwise acceptable answer, so the status alone must make
    // the check fail. The wrong signer and the missing timestamp each differ from the accepted
    // answer in one field only.
    const Case cases[] = {
        {"valid", signature("Valid", trusted, true), 0, Outcome::accepted},
        {"valid after a byte-order mark", "\xEF\xBB\xBF" + signature("Valid", trusted, true), 0,
         Outcome::accepted},
        {"lower-case thumbprint", signature("Valid", to_lower(trusted), true), 0,
         Outcome::accepted},
        {"not timestamped", signature("Valid", trusted, false), 0, Outcome::untrusted},
        {"wrong signer", signature("Valid", other, true), 0, Outcome::untrusted},
        {"hash mismatch", signature("HashMismatch", trusted, true), 0, Outcome::untrusted},
        {"not signed", signature("NotSigned", "", false), 0, Outcome::untrusted},
        {"non-zero exit", signature("Valid", trusted, true), 1, Outcome::process_failed},
        {"not JSON", "Get-AuthenticodeSignature : not recognized", 0, Outcome::not_json},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.out, c.status);
        // Without this, a case that never started the program would pass on the record of the case
        // before it. Removing a file that is not there, as in the first case, is no error.
        fs::remove(tmp.path() / "record.json");
        try {
            const fs::path verified = verify_installer(installer());
            // Reached only when nothing was thrown, so a case that expects a refusal fails here.
            EXPECT_EQ(c.outcome, Outcome::accepted);
            EXPECT_EQ(verified, fs::canonical(installer()));
        } catch (const UpdateError& e) {
            if (c.outcome == Outcome::untrusted) {
                EXPECT_EQ(e.kind(), UpdateErrorKind::untrusted_signature);
                EXPECT_STREQ(e.what(), "The update has no trusted, timestamped Vorsel signature");
            } else {
                // A case that should be accepted or end in a parse error also lands here when an
                // UpdateError comes, and fails on this line.
                EXPECT_EQ(c.outcome, Outcome::process_failed) << e.what();
                EXPECT_EQ(e.kind(), UpdateErrorKind::process_failed);
                EXPECT_NE(std::string(e.what()).find("boom"), std::string::npos) << e.what();
            }
        } catch (const nlohmann::json::parse_error&) {
            EXPECT_EQ(c.outcome, Outcome::not_json);
        }
        // Every case ran the program with the fixed arguments and the path in the variable.
        const auto seen = record();
        // The whole list is compared, so an installer path added to the command text would show up
        // as a difference.
        const std::vector<std::string> arguments{"-NoLogo", "-NoProfile", "-NonInteractive",
                                                 "-Command", std::string(SIGNATURE_SCRIPT)};
        EXPECT_EQ(seen["arguments"].get<std::vector<std::string>>(), arguments);
        EXPECT_EQ(seen["installer"], path_utf8(fs::canonical(installer())));
    }
}

TEST_F(VerifyInstallerTest, ATimeOutFailsTheCheck) {
    answer(signature("Valid", std::string(TRUSTED_SIGNER_THUMBPRINT), true), 0, 20000);
    const auto start = std::chrono::steady_clock::now();
    try {
        verify_installer(installer(), 1s);
        FAIL() << "accepted after a time-out";
    } catch (const UpdateError& e) {
        EXPECT_EQ(e.kind(), UpdateErrorKind::process_timeout) << e.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST_F(VerifyInstallerTest, OnlyExistingExeFilesReachPowerShell) {
    answer(signature("Valid", std::string(TRUSTED_SIGNER_THUMBPRINT), true));
    test::write_file(tmp / "update.msi", "x");
    try {
        verify_installer(tmp / "update.msi");
        FAIL() << "an .msi was accepted";
    } catch (const UpdateError& e) {
        EXPECT_STREQ(e.what(), "The update must be a Windows installer");
    }
    // This name has the right extension, so the refusal comes from the file being absent and is a
    // filesystem error, not an UpdateError.
    EXPECT_THROW(verify_installer(tmp / "missing.exe"), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(tmp.path() / "record.json")) << "PowerShell never started";
}

}  // namespace
}  // namespace quibex
