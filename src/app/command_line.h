#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quibex {

enum class RunMode {
    SelfTestUi,
    AuthDialog,
    UpdateDialog,
    SignoutDialog,
    SignIn,     // --sign-in <email>: sign-in flow in the terminal
    SignOut,    // --sign-out: sign-out in the terminal
    Headless,   // the application without a tray
    UploadNow,  // one manual upload cycle
    Receipts,   // --receipts: print the receipts of delivered files
    Tray,
};

// What the command line asks for. Switches are recognised anywhere; the modes are examined in
// the order of RunMode and the first one present decides.
struct CommandLine {
    RunMode mode = RunMode::Tray;
    std::optional<std::string> self_test_report;
    // First --info-file that has a following argument.
    std::optional<std::filesystem::path> info_file;
    // First --config that has a following argument.
    std::optional<std::filesystem::path> config_file;
    // The argument after --sign-in, when there is one.
    std::optional<std::string> email;
    // --receipts: the argument after --since, and whether --json was given.
    std::optional<std::string> since;
    bool json = false;
};

CommandLine parse_command_line(const std::vector<std::string>& args);

}  // namespace quibex
