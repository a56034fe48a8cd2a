#pragma once

#include <filesystem>

#include "platform/token_store.h"

namespace quibex {

// The token in a file that only its owner may read (mode 0600), for machines without a
// Secret Service.
class FileTokenStore final : public TokenStore {
  public:
    explicit FileTokenStore(std::filesystem::path path) : path_(std::move(path)) {}
    std::optional<std::string> load() override;
    void save(const std::string& token) override;
    std::string describe() const override { return "private file " + path_.string(); }

  private:
    std::filesystem::path path_;
};

}  // namespace quibex
