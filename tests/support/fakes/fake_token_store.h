/*
 * Holds one token in a string under a mutex and counts the saves that succeed. With fail set,
 * load() and save() throw before they touch the token, while token() still reads it.
 */
#pragma once

#include <mutex>

#include "platform/token_store.h"

namespace quibex {

// Protected storage in memory; a test may make it fail.
class FakeTokenStore final : public TokenStore {
  public:
    std::optional<std::string> load() override {
        std::lock_guard lock(mutex_);
        if (fail)
            throw TokenStoreError("fake store failure");
        // An empty token counts as none, so after saving an empty string load() returns nullopt.
        if (token_.empty())
            return std::nullopt;
        return token_;
    }
    void save(const std::string& token) override {
        std::lock_guard lock(mutex_);
        if (fail)
            throw TokenStoreError("fake store failure");
        token_ = token;
        ++saves;
    }
    std::string describe() const override { return "fake"; }
    std::string token() const {
        std::lock_guard lock(mutex_);
        return token_;
    }

    bool fail = false;
    int saves = 0;

  private:
    mutable std::mutex mutex_;
    std::string token_;
};

}  // namespace quibex
