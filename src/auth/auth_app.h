#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "http/http_client.h"

namespace quibex {

class ConfigFact;

struct InitiateResult {
    bool success = false;
    std::optional<std::string> activation_id;
    std::optional<std::string> error;
};

struct PollResult {
    std::string status;  // "success", "pending", "rate_limit" or "error"
    std::optional<std::string> token;
    std::optional<std::string> error;
};

struct SaveResult {
    bool validated = false;
    std::optional<std::string> error;
};

// Talks to the upload service about identity: validates the stored token, keeps the profile
// file current and carries out the e-mail sign-in. No error ever leaves it; the result values
// and texts are the contract with its callers.
class AuthApp {
  public:
    // The given store, or one loaded with default options.
    explicit AuthApp(std::shared_ptr<ConfigFact> config = nullptr);

    // (server reachable, token valid).
    std::pair<bool, bool> validate_token();
    InitiateResult initiate_auth(const std::string& email);
    PollResult poll_token(const std::string& activation_id);
    SaveResult save_and_validate_token(const std::string& token, const std::string& email);
    static std::optional<std::string> extract_error_message(const http::Response& response);

    ConfigFact& config() { return *config_; }

  private:
    bool download_profiles();
    http::Response request(const std::string& method, const std::string& path,
                           std::chrono::seconds timeout,
                           const std::optional<nlohmann::json>& json = {});

    std::shared_ptr<ConfigFact> config_;
};

}  // namespace quibex
