#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "http/http_client.h"

namespace quibex {

class ConfigStore;
class ServiceClient;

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

// Why the last validation came out as it did, so that a message can name the real cause.
struct ValidationOutcome {
    enum class Kind {
        Valid,
        NoUploadUrl,
        NoToken,
        Refused,      // 401 or 403: the token is no longer known; it was removed
        Unexpected,   // another answer (a wrong upload_url gives 404, a busy service 429)
        ServerError,  // 5xx
        Unreachable,  // no answer at all
    };
    Kind kind = Kind::Valid;
    std::optional<int> status;
    std::string url;  // without query or credentials
    std::string detail;
};

// Talks to the upload service about identity: validates the stored token, keeps the profile
// file current and carries out the e-mail sign-in. No error ever leaves it; the result values
// and texts are the contract with its callers.
class AuthApp {
  public:
    AuthApp(std::shared_ptr<ConfigStore> config, std::shared_ptr<const ServiceClient> service);

    // (service usable, token valid). Only a refusal (401/403) or no token at all reads as not
    // valid; every other failure keeps a stored token valid and the service not usable.
    std::pair<bool, bool> validate_token();
    // The cause behind the last validate_token answer.
    ValidationOutcome last_validation() const;
    InitiateResult initiate_auth(const std::string& email);
    PollResult poll_token(const std::string& activation_id);
    SaveResult save_and_validate_token(const std::string& token, const std::string& email);
    static std::optional<std::string> extract_error_message(const http::Response& response);

    ConfigStore& config() { return *config_; }

  private:
    bool download_profiles();
    http::Response request(const std::string& method, const std::string& path,
                           std::chrono::seconds timeout,
                           const std::optional<nlohmann::json>& json = {});

    std::pair<bool, bool> judged(ValidationOutcome outcome, std::pair<bool, bool> answer);

    std::shared_ptr<ConfigStore> config_;
    std::shared_ptr<const ServiceClient> service_;
    mutable std::mutex outcome_mutex_;
    ValidationOutcome last_validation_;
};

}  // namespace quibex
