#pragma once

#include <optional>
#include <string_view>

namespace quibex::devserver {

// The endpoints whose answers a test can script.
enum class Endpoint {
    upload,
    validate,
    profiles,
    initiate,
    token,
    deactivate,
    manifest,
    installer
};

std::string_view endpoint_name(Endpoint endpoint);
std::optional<Endpoint> endpoint_from_name(std::string_view name);

}  // namespace quibex::devserver
