#pragma once

#include <functional>
#include <memory>

#include "config/config_fact.h"
#include "update/base_update_client.h"

namespace quibex {

// The update client of this platform: a ManifestUpdateClient with the operating system's
// signature check on Windows, nothing elsewhere (logged at info level) and nothing after a
// failure (logged as an error).
std::unique_ptr<BaseUpdateClient> create_update_client(std::shared_ptr<ConfigFact> config);

using UpdateClientFactory =
    std::function<std::unique_ptr<BaseUpdateClient>(std::shared_ptr<ConfigFact>)>;
// Replaces the client above for the whole process: end-to-end test programs serve the release
// host from a loopback port. The shipped program never calls it.
void set_update_client_factory(UpdateClientFactory factory);

}  // namespace quibex
