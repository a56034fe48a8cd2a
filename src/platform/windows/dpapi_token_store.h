#pragma once

#include <filesystem>

#include "platform/token_store.h"

namespace quibex {

// The token encrypted with the user-scope data protection API, as a blob file in the user
// configuration folder. Only the same Windows user can decrypt it.
class DpapiTokenStore final : public TokenStore {
  public:
    explicit DpapiTokenStore(std::filesystem::path blob_path) : path_(std::move(blob_path)) {}
    std::optional<std::string> load() override;
    void save(const std::string& token) override;
    std::string describe() const override { return "DPAPI"; }

  private:
    std::filesystem::path path_;
};

}  // namespace quibex
