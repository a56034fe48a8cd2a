/*
 * Sets up the state the endpoints share and prepares the data folder.
 */
#include "service.h"

namespace quibex::devserver {

// The parameter is moved from first, so later initializers read the config member, which must stay
// declared before tokens and activations.
Service::Service(ServiceConfig service_config, StopSignal& stop_signal)
    : config(std::move(service_config)),
      stop(stop_signal),
      tokens(config.data_dir / "tokens.json"),
      activations(tokens, config.root_url) {}

void prepare_data_dir(const std::filesystem::path& data_dir) {
    std::filesystem::create_directories(data_dir / "received");
    const auto incoming = data_dir / "incoming";
    std::filesystem::create_directories(incoming);
    for (const auto& entry : std::filesystem::directory_iterator(incoming)) {
        std::filesystem::remove_all(entry.path());
    }
}

}  // namespace quibex::devserver
