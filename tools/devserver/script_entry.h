#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace quibex::devserver {

// One scripted answer (or fault) for one request to an endpoint.
struct ScriptEntry {
    std::optional<int> status;
    std::optional<std::string> body;
    std::optional<std::string> location;  // a Location header on the scripted answer
    std::chrono::milliseconds delay{0};   // wait before answering
    std::chrono::milliseconds stall{0};   // wait before reading the request at all
    std::optional<std::uint64_t> reset_after_bytes;

    // True when the entry supplies the answer instead of the endpoint's own work. A bare
    // status 200 does not: that is how a sequence such as 503, 503, 200 ends in a real upload.
    bool answers_itself() const {
        return body.has_value() || location.has_value() || (status && *status != 200);
    }
    // The status to answer with when the entry answers itself.
    int answer_status() const { return status.value_or(200); }
};

// Reads an entry from its JSON form; throws std::invalid_argument naming the bad member.
// Unknown members are refused so that a typo in a test does not silently script nothing.
ScriptEntry parse_script_entry(const nlohmann::json& entry);

}  // namespace quibex::devserver
