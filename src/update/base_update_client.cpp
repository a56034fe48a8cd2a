/*
 * Gives update clients a configuration that is not null, even when the caller passes none, and
 * default timing methods that log a std::exception instead of passing it on.
 */
#include "update/base_update_client.h"

#include "logging/log.h"

namespace quibex {

BaseUpdateClient::BaseUpdateClient(std::shared_ptr<ConfigStore> config)
    : config_(config ? std::move(config) : std::make_shared<ConfigStore>()) {}

bool BaseUpdateClient::should_check_update() {
    try {
        return config_->can_update();
    } catch (const std::exception& e) {
        log::debug("Update check timing failed: {}", e.what());
        // ManifestUpdateClient's override decides the other way and counts an error as due.
        return false;
    }
}

void BaseUpdateClient::record_update_check() {
    try {
        config_->set_last_check();
    } catch (const std::exception& e) {
        log::debug("Failed recording update check time: {}", e.what());
    }
}

}  // namespace quibex
