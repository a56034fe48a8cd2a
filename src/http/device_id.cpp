#include "http/device_id.h"

#include <random>

#include "common/sha256.h"
#include "platform/network_node.h"

namespace quibex {

namespace {

std::uint64_t random_node() {
    static const std::uint64_t node = [] {
        std::random_device rd;
        std::uint64_t value = (static_cast<std::uint64_t>(rd()) << 32) | rd();
        // Set the multicast bit, as random nodes must, so it never collides with a real address.
        return (value & 0xFFFFFFFFFFFFull) | 0x010000000000ull;
    }();
    return node;
}

}  // namespace

std::string device_id_for_node(std::uint64_t node) {
    return sha256_hex(std::to_string(node));
}

std::string get_device_id() {
    // Every request carries it: the adapters are listed once per process, not per request.
    static const std::string id = [] {
        try {
            auto node = platform::hardware_node();
            return device_id_for_node(node ? *node : random_node());
        } catch (const std::exception&) {
            return sha256_hex(platform::host_name());
        }
    }();
    return id;
}

}  // namespace quibex
