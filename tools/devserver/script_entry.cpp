/*
 * Turns one JSON object into a ScriptEntry, checking each member before storing it. The first bad
 * member throws, so a caller never receives a half-filled entry, and members that are absent keep
 * the struct's defaults.
 */
#include "script_entry.h"

#include <stdexcept>

namespace quibex::devserver {

namespace {

// The type test comes first because get() on a string would throw the library's own exception
// instead of invalid_argument. Reading the value as signed refuses -5 and also unsigned values
// above the signed 64-bit maximum, which turn negative there; the cast in milliseconds() therefore
// cannot overflow.
std::uint64_t non_negative(const nlohmann::json& value, const std::string& member) {
    if (!value.is_number_integer() || value.get<std::int64_t>() < 0) {
        throw std::invalid_argument("\"" + member + "\" must be a non-negative integer");
    }
    return value.get<std::uint64_t>();
}

std::chrono::milliseconds milliseconds(const nlohmann::json& value, const std::string& member) {
    return std::chrono::milliseconds(static_cast<std::int64_t>(non_negative(value, member)));
}

}  // namespace

ScriptEntry parse_script_entry(const nlohmann::json& entry) {
    if (!entry.is_object())
        throw std::invalid_argument("each response must be a JSON object");
    ScriptEntry parsed;
    for (const auto& [member, value] : entry.items()) {
        if (member == "status") {
            if (!value.is_number_integer() || value.get<int>() < 100 || value.get<int>() > 599) {
                throw std::invalid_argument("\"status\" must be an HTTP status from 100 to 599");
            }
            parsed.status = value.get<int>();
        } else if (member == "body") {
            if (!value.is_string())
                throw std::invalid_argument("\"body\" must be a string");
            parsed.body = value.get<std::string>();
        } else if (member == "location") {
            if (!value.is_string())
                throw std::invalid_argument("\"location\" must be a string");
            parsed.location = value.get<std::string>();
        } else if (member == "delay_ms") {
            parsed.delay = milliseconds(value, member);
        } else if (member == "stall_ms") {
            parsed.stall = milliseconds(value, member);
        } else if (member == "reset_after_bytes") {
            // Zero is a real setting, distinct from an absent member: ScriptPlay then resets the
            // connection without reading any of the body.
            parsed.reset_after_bytes = non_negative(value, member);
        } else {
            throw std::invalid_argument("unknown member \"" + member + "\" in a response");
        }
    }
    return parsed;
}

}  // namespace quibex::devserver
