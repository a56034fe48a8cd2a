/*
 * Turns an error body into one short line. In a JSON object the first listed key that holds a
 * string wins; any other body, including JSON without such a key, is shown as it came.
 */
#include "http/service_message.h"

#include <nlohmann/json.hpp>

#include "common/strings.h"

namespace quibex {

namespace {

// An error page may be large; a log line carries its start.
constexpr std::size_t kMaxShown = 300;

std::string one_line(const std::string& text) {
    std::string out;
    for (char c : text.substr(0, kMaxShown)) {
        const auto byte = static_cast<unsigned char>(c);
        out += byte < 0x20 || byte == 0x7f ? ' ' : c;
    }
    if (text.size() > kMaxShown)
        out += "...";
    return trim(out);
}

}  // namespace

std::string service_message(const std::string& body) {
    // The false argument makes nlohmann::json return a discarded value instead of throwing on text
    // that is not JSON.
    const auto json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_discarded() && json.is_object()) {
        for (const char* key : {"message", "Message", "error", "title", "detail"}) {
            if (json.contains(key) && json[key].is_string())
                return one_line(json[key].get<std::string>());
        }
    }
    return one_line(body);
}

}  // namespace quibex
