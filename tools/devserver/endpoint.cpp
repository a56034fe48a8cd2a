/*
 * Translates between endpoint values and their text names by scanning one table in both
 * directions.
 */
#include "endpoint.h"

#include <array>
#include <utility>

namespace quibex::devserver {

namespace {

// A new Endpoint needs a row here and a larger count; without the row, endpoint_name() gives
// "unknown" and endpoint_from_name() cannot find it.
constexpr std::array<std::pair<Endpoint, std::string_view>, 8> names{{
    {Endpoint::upload, "upload"},
    {Endpoint::validate, "validate"},
    {Endpoint::profiles, "profiles"},
    {Endpoint::initiate, "initiate"},
    {Endpoint::token, "token"},
    {Endpoint::deactivate, "deactivate"},
    {Endpoint::manifest, "manifest"},
    {Endpoint::installer, "installer"},
}};

}  // namespace

std::string_view endpoint_name(Endpoint endpoint) {
    for (const auto& [value, name] : names) {
        if (value == endpoint)
            return name;
    }
    return "unknown";
}

std::optional<Endpoint> endpoint_from_name(std::string_view name) {
    for (const auto& [value, text] : names) {
        if (text == name)
            return value;
    }
    return std::nullopt;
}

}  // namespace quibex::devserver
