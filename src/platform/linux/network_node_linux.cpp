/*
 * Reads a hardware address from sysfs and asks the system for its host name. `hardware_node` goes
 * through the interfaces in name order, passes over virtual ones, and returns the first address
 * text that `parse_mac` accepts.
 */
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/network_node.h"

namespace quibex::platform {

namespace fs = std::filesystem;

namespace {

std::optional<std::uint64_t> parse_mac(const std::string& text) {
    std::uint64_t value = 0;
    int digits = 0;
    for (char c : text) {
        if (c == ':')
            continue;
        int v;
        if (c >= '0' && c <= '9') {
            v = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            v = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            v = c - 'A' + 10;
        } else if (c == '\n') {
            break;
        } else {
            return std::nullopt;
        }
        // Earlier digits move up four bits, so the text's first digit ends highest:
        // `02:00:00:00:00:0a` gives 0x02000000000a.
        value = (value << 4) | static_cast<std::uint64_t>(v);
        ++digits;
    }
    // Twelve digits are 48 bits; shorter or longer link addresses are refused, and so is all
    // zeros.
    if (digits != 12 || value == 0)
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::uint64_t> hardware_node() {
    const fs::path net("/sys/class/net");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(net))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting makes the same set of adapters give the same choice.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        std::error_code ec;
        // Loopback, bridges, veth pairs and tunnels live under /sys/devices/virtual.
        if (fs::exists(fs::path("/sys/devices/virtual/net") / name, ec))
            continue;
        std::ifstream in(net / name / "address");
        std::string text;
        if (!std::getline(in, text))
            continue;
        if (auto mac = parse_mac(text))
            return mac;
    }
    return std::nullopt;
}

std::string host_name() {
    // Zero-filled with the last byte held back, so the name is terminated even when cut.
    char buffer[256] = {0};
    if (gethostname(buffer, sizeof buffer - 1) != 0)
        return "localhost";
    return buffer;
}

}  // namespace quibex::platform
