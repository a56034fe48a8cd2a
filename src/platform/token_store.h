#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace quibex {

// Per-user storage for the bearer token, protected by the operating system.
class TokenStore {
  public:
    virtual ~TokenStore() = default;
    // The stored token, or nothing. Throws TokenStoreError when the storage cannot be read.
    virtual std::optional<std::string> load() = 0;
    // Stores the token; an empty token removes the entry. Throws TokenStoreError on failure.
    virtual void save(const std::string& token) = 0;
    // A short name for log lines ("secret service", "private file", "DPAPI").
    virtual std::string describe() const = 0;
};

class TokenStoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace quibex
