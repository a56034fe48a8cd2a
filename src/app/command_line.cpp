/*
 * Turns the argument list into a CommandLine by searching for known switches. File options are
 * read for every mode, other values only in the branch of the mode they belong to. Unknown
 * arguments are ignored, and with no mode switch the result stays Tray.
 */
#include "app/command_line.h"
#include "common/path_text.h"

#include <algorithm>

namespace quibex {

namespace {

bool has(const std::vector<std::string>& args, const std::string& flag) {
    return std::find(args.begin(), args.end(), flag) != args.end();
}

// The argument after the first occurrence of `flag` that has one.
std::optional<std::string> value_after(const std::vector<std::string>& args,
                                       const std::string& flag) {
    // Stops one short of the end, so a flag in last place has no value: "--config a --config"
    // gives "a". The value is taken as it stands, even if it looks like a switch.
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == flag)
            return args[i + 1];
    }
    return std::nullopt;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
    CommandLine cl;
    if (auto info = value_after(args, "--info-file"))
        cl.info_file = utf8_path(*info);
    if (auto config = value_after(args, "--config"))
        cl.config_file = utf8_path(*config);

    // The order of the tests is the priority: "--headless --sign-out" gives SignOut. A new mode
    // must be placed with that in mind.
    if (has(args, "--self-test-ui")) {
        cl.mode = RunMode::SelfTestUi;
        // Stays empty when no path follows, which run_self_test() answers with a usage line and
        // status 2.
        cl.self_test_report = value_after(args, "--self-test-ui");
    } else if (has(args, "--auth-mode")) {
        cl.mode = RunMode::AuthDialog;
    } else if (has(args, "--update-mode")) {
        cl.mode = RunMode::UpdateDialog;
    } else if (has(args, "--signout-mode")) {
        cl.mode = RunMode::SignoutDialog;
    } else if (has(args, "--sign-in")) {
        cl.mode = RunMode::SignIn;
        cl.email = value_after(args, "--sign-in");
    } else if (has(args, "--sign-out")) {
        cl.mode = RunMode::SignOut;
    } else if (has(args, "--headless")) {
        cl.mode = RunMode::Headless;
    } else if (has(args, "--upload-now")) {
        cl.mode = RunMode::UploadNow;
    } else if (has(args, "--receipts")) {
        cl.mode = RunMode::Receipts;
        cl.since = value_after(args, "--since");
        cl.json = has(args, "--json");
    }
    return cl;
}

}  // namespace quibex
