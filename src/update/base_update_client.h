#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>

#include "config/config_store.h"
#include "update/pending_update.h"
#include "update/update_evaluation.h"

namespace quibex {

// The update client as the application, the scheduler and the update window see it.
// Beyond the six core operations it declares the state queries that the callers use
// (cached_update, should_notify_update, record_update_notification) with harmless defaults,
// so that they can hold any client, a test's own included.
class BaseUpdateClient {
  public:
    explicit BaseUpdateClient(std::shared_ptr<ConfigStore> config);
    virtual ~BaseUpdateClient() = default;
    BaseUpdateClient(const BaseUpdateClient&) = delete;
    BaseUpdateClient& operator=(const BaseUpdateClient&) = delete;

    virtual std::optional<nlohmann::json> get_service_version() = 0;
    // A newer installer, or nothing when the published one is not newer. Throws UpdateError
    // (or a transport or file error) with an English message when the check fails.
    virtual std::optional<PendingUpdate> check_for_updates() = 0;
    virtual UpdateEvaluation evaluate_update(const std::optional<PendingUpdate>& info) = 0;
    // The verified installer's path, or nothing; never throws.
    virtual std::optional<std::filesystem::path> download_installer(
        const std::optional<PendingUpdate>& info) = 0;
    // Asks the configuration whether its update interval has passed; false on any error.
    virtual bool should_check_update();
    // Stores the check time in the configuration; errors are only logged.
    virtual void record_update_check();

    // A newer installer found by an earlier run; the default client knows none.
    virtual std::optional<PendingUpdate> cached_update() { return std::nullopt; }
    virtual bool should_notify_update(const PendingUpdate& /*info*/) { return true; }
    virtual void record_update_notification(const PendingUpdate& /*info*/) {}

    ConfigStore& config() const { return *config_; }

  protected:
    std::shared_ptr<ConfigStore> config_;
};

}  // namespace quibex
