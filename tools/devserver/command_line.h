#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quibex::devserver {

struct CommandLine {
    int port = 0;  // 0: any free port
    std::filesystem::path data_dir;
    std::string base_path = "/uploadservicetest";
    bool auto_approve = false;
    std::optional<std::filesystem::path> tls_dir;
    std::optional<std::filesystem::path> release_dir;
    bool help = false;
};

// Throws std::invalid_argument with a message meant for the user.
CommandLine parse_command_line(int argc, const char* const* argv);

std::string usage();

}  // namespace quibex::devserver
