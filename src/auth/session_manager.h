#pragma once

#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace quibex {

class ConfigStore;
class ServiceClient;

// Tells the upload service that this device's session ends. One request, no retries, and
// nothing local changes: clearing the token is the caller's decision.
class SessionManager {
  public:
    SessionManager(std::shared_ptr<ConfigStore> config,
                   std::shared_ptr<const ServiceClient> service, std::ostream& console = std::cout);

    bool deactivate_session();
    // The HTTP status of the last deactivation answer; none without an answer.
    std::optional<int> last_status() const { return last_status_; }
    // upload_url trimmed, one trailing "/" removed, then "/api/sessions/deactivate".
    std::optional<std::string> deactivate_url() const;

  private:
    std::shared_ptr<ConfigStore> config_;
    std::shared_ptr<const ServiceClient> service_;
    std::ostream& console_;
    std::optional<int> last_status_;
};

}  // namespace quibex
