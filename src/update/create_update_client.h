#pragma once

#include <functional>
#include <memory>

#include "config/config_store.h"
#include "update/base_update_client.h"

namespace quibex {

// The update client of this platform: a ManifestUpdateClient with the operating system's
// signature check on Windows, nothing elsewhere (logged at info level) and nothing after a
// failure (logged as an error).
std::unique_ptr<BaseUpdateClient> create_update_client(std::shared_ptr<ConfigStore> config);

// How a program makes its update client; end-to-end test programs bring one that trusts a
// release host on a loopback port.
using UpdateClientFactory =
    std::function<std::unique_ptr<BaseUpdateClient>(std::shared_ptr<ConfigStore>)>;

}  // namespace quibex
