/*
 * Lower-cases only the name asked for, so stored header keys must already be lower case; the first
 * match wins.
 */
#include "common/strings.h"
#include "http/http_client.h"

namespace quibex::http {

std::optional<std::string> Response::header(const std::string& name) const {
    const std::string lower = to_lower(name);
    for (const auto& [key, value] : headers) {
        if (key == lower)
            return value;
    }
    return std::nullopt;
}

}  // namespace quibex::http
