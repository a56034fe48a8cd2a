#pragma once

#include <filesystem>

#include "platform/token_store.h"

namespace quibex {

// The token as a Secret Service item (GNOME Keyring, KWallet, ...), keyed by the application
// and the user configuration folder so that separate configurations keep separate tokens.
class SecretServiceTokenStore final : public TokenStore {
  public:
    explicit SecretServiceTokenStore(std::filesystem::path user_config_dir);
    // True when a session bus is reachable and a Secret Service answers on it.
    bool available();
    std::optional<std::string> load() override;
    void save(const std::string& token) override;
    std::string describe() const override { return "secret service"; }

  private:
    std::string scope_;
};

}  // namespace quibex
