/*
 * Turns the program's arguments into a CommandLine in one pass from left to right. Bad input
 * raises std::invalid_argument, and a repeated option overwrites its earlier value.
 */
#include "command_line.h"

#include <charconv>
#include <stdexcept>
#include <string_view>

namespace quibex::devserver {

namespace {

int parse_port(const std::string& text) {
    int port = -1;
    // from_chars stops at the first character that does not fit, so "80x" is caught by the end
    // check. "70000" parses but fails the range, and empty text reports an error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535) {
        throw std::invalid_argument("--port wants a number from 0 to 65535, not '" + text + "'");
    }
    return port;
}

// "" and "/" both mean the root; otherwise a leading slash and no trailing one.
std::string normalize_base_path(std::string path) {
    if (!path.empty() && path.front() != '/') {
        throw std::invalid_argument("--base-path must start with '/'");
    }
    // "/a//" becomes "/a" and "/" becomes "", so a path starting with a slash can be appended
    // directly.
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv) {
    CommandLine line;
    bool have_data = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        // Advances the loop's index past the value, whatever it looks like: "--data --help" sets
        // the directory to "--help".
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::invalid_argument(std::string(option) + " needs a value");
            return argv[++i];
        };
        if (option == "--port") {
            line.port = parse_port(value());
        } else if (option == "--data") {
            line.data_dir = value();
            have_data = true;
        } else if (option == "--base-path") {
            line.base_path = normalize_base_path(value());
        } else if (option == "--auto-approve") {
            line.auto_approve = true;
        } else if (option == "--tls-dir") {
            line.tls_dir = value();
        } else if (option == "--release-dir") {
            line.release_dir = value();
        } else if (option == "--help" || option == "-h") {
            line.help = true;
        } else {
            throw std::invalid_argument("unknown option '" + std::string(option) + "'");
        }
    }
    // Checked after the loop, so --help lifts the need for --data wherever it stands. An unknown
    // option still throws, even beside --help.
    if (!line.help && (!have_data || line.data_dir.empty())) {
        throw std::invalid_argument("--data DIR is required");
    }
    return line;
}

std::string usage() {
    return "usage: quibex-devserver --port PORT --data DIR [--base-path /uploadservicetest]\n"
           "                        [--auto-approve] [--tls-dir DIR] [--release-dir DIR]\n";
}

}  // namespace quibex::devserver
