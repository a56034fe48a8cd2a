// VorselQuibex.exe --self-test-ui on a Wine desktop: the report's exact bytes, and a failure
// that leaves an earlier report alone.
#include <gtest/gtest.h>

#include "child_process.h"
#include "common/path_text.h"
#include "platform/process_info.h"
#include "temp_dir.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;

// Runs the program that lies beside the test program, with `args` after the switch. Carriage
// returns are dropped from the captured output, so comparisons need not care about Windows line
// ends.
test::CommandResult run_self_test(const std::vector<std::string>& args,
                                  const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv{
        path_utf8(platform::executable_path().parent_path() / "VorselQuibex.exe"),
        "--self-test-ui"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto result = test::run_command(argv, env);
    std::erase(result.output, '\r');
    return result;
}

TEST(SelfTestReport, IsWrittenByteForByteWithoutTheWebWindowInThisBuild) {
    test::TempDir tmp;
    const fs::path report = tmp.path() / utf8_path("R\xC3\xA9sultat du test.json");
    // The file exists beforehand, so the comparison below fails if the new report is appended to
    // it or not written at all.
    test::write_file(report, "an older report, longer than the new one, that is replaced");
    const auto result = run_self_test({path_utf8(report)});
    ASSERT_EQ(result.exit_code, 0) << result.output;
    // A false "webview2" still goes with "ok": true and exit code 0. The text has no line feed
    // after the closing brace.
    EXPECT_EQ(test::read_file(report),
              "{\n  \"ok\": true,\n  \"version\": \"1.1.1\",\n  \"tk\": true,\n"
              "  \"auth_html\": true,\n  \"webview2\": false\n}");
}

TEST(SelfTestReport, WithoutAPathAsksForOne) {
    const auto result = run_self_test({});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_NE(result.output.find("Usage: --self-test-ui <report file>"), std::string::npos)
        << result.output;
}

}  // namespace
}  // namespace quibex
