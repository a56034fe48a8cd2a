#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "token_store.h"

namespace quibex::devserver {

// A sign-in started with an e-mail address; confirming its link issues the token.
struct Activation {
    std::string guid;
    std::string email;
    std::string link;
    bool confirmed = false;
    std::string token;  // set once confirmed
};

nlohmann::json to_json(const Activation& activation);

// Activations live in memory only: a restart forgets sign-ins in progress, as a real service
// expiring its links would.
class ActivationRegistry {
  public:
    // Links are `root_url` + "/activate/" + guid.
    ActivationRegistry(TokenStore& tokens, std::string root_url);

    Activation create(const std::string& email);
    std::optional<Activation> find(const std::string& guid) const;
    // Confirms the activation and issues its token on the first confirmation; none when unknown.
    std::optional<Activation> confirm(const std::string& guid);
    // Every activation, pending and confirmed, oldest first.
    nlohmann::json to_json() const;

  private:
    TokenStore& tokens_;
    std::string root_url_;
    mutable std::mutex mutex_;
    std::map<std::string, Activation> by_guid_;
    std::vector<std::string> order_;
};

}  // namespace quibex::devserver
