#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "update/release_settings.h"

namespace quibex {

inline constexpr std::string_view MANIFEST_PATH = "/software/Latest_Versions.txt";

// Where the update client fetches from. Addresses are checked against `name` alone; the port
// and the trust anchor only say how to reach it, so that tests can serve the release host
// from a loopback port with a certificate of their own while the address rules stay as in
// production.
struct ReleaseHost {
    std::string name = std::string(RELEASE_HOST);
    std::uint16_t port = 443;
    // An extra trust anchor (PEM); empty: the system's certificate store.
    std::optional<std::filesystem::path> ca_file;

    // "https://" + name + "/software/Latest_Versions.txt": the deployment's manifest address.
    std::string manifest_url() const;
    // The address a request for `path` goes to: the manifest or installer address with the
    // port added when it is not 443.
    std::string connection_url(std::string_view path) const;
};

}  // namespace quibex
