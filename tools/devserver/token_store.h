#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace quibex::devserver {

// The bearer tokens the service knows, each with the e-mail address it was issued to. Every
// change is written through to a JSON file, so a restarted server still accepts them.
class TokenStore {
  public:
    // Loads the file when it exists; throws when it exists but cannot be read.
    explicit TokenStore(std::filesystem::path file);

    // A fresh random token for the address.
    std::string issue(const std::string& email);
    void add(const std::string& token, const std::string& email);
    bool contains(const std::string& token) const;
    std::optional<std::string> email_of(const std::string& token) const;
    // False when the token was not known.
    bool remove(const std::string& token);
    void clear();

  private:
    void save() const;  // callers hold the mutex

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> emails_;
};

// Tokens travel in an HTTP header: refuse anything that could not.
bool is_valid_token_text(const std::string& token);

}  // namespace quibex::devserver
