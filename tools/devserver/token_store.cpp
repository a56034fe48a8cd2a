/*
 * Keeps a map from token to e-mail address in memory and mirrors it to a JSON file. The file is
 * read once, in the constructor; afterwards lookups use only the map. Each method that changes the
 * map calls save under the same lock, so writes reach the file in the order the changes were made.
 */
#include "token_store.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "atomic_file.h"
#include "secure_random.h"

namespace quibex::devserver {

TokenStore::TokenStore(std::filesystem::path file) : file_(std::move(file)) {
    if (!std::filesystem::exists(file_))
        return;
    std::ifstream in(file_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, broken JSON yields a discarded value that is not an object, so
    // it ends in the same throw as a wrong layout.
    const auto document = nlohmann::json::parse(text.str(), nullptr, false);
    if (!document.is_object() || !document.contains("tokens") || !document["tokens"].is_array()) {
        throw std::runtime_error("unreadable token file " + file_.string());
    }
    for (const auto& item : document["tokens"]) {
        // Entries without a non-empty token are skipped, and so vanish from the file at the next
        // save. A missing address loads as an empty string.
        if (item.is_object() && item.value("token", "") != "") {
            emails_[item["token"].get<std::string>()] = item.value("email", "");
        }
    }
}

std::string TokenStore::issue(const std::string& email) {
    // No lock is taken here: add locks the mutex, which is not recursive.
    auto token = random_hex(32);
    add(token, email);
    return token;
}

void TokenStore::add(const std::string& token, const std::string& email) {
    std::lock_guard lock(mutex_);
    // A token that is already known gets the new address.
    emails_[token] = email;
    save();
}

bool TokenStore::contains(const std::string& token) const {
    std::lock_guard lock(mutex_);
    return emails_.count(token) != 0;
}

std::optional<std::string> TokenStore::email_of(const std::string& token) const {
    std::lock_guard lock(mutex_);
    if (auto it = emails_.find(token); it != emails_.end())
        return it->second;
    return std::nullopt;
}

bool TokenStore::remove(const std::string& token) {
    std::lock_guard lock(mutex_);
    if (emails_.erase(token) == 0)
        return false;
    save();
    return true;
}

void TokenStore::clear() {
    std::lock_guard lock(mutex_);
    emails_.clear();
    save();
}

void TokenStore::save() const {
    auto list = nlohmann::json::array();
    for (const auto& [token, email] : emails_)
        list.push_back({{"token", token}, {"email", email}});
    write_file_atomically(file_, nlohmann::json{{"tokens", list}}.dump(2) + "\n");
}

bool is_valid_token_text(const std::string& token) {
    if (token.empty() || token.size() > 4096)
        return false;
    for (const unsigned char c : token) {
        // Leaves the visible ASCII characters 0x21 to 0x7e, so spaces, line breaks and non-ASCII
        // bytes are refused.
        if (c <= 0x20 || c >= 0x7f)
            return false;
    }
    return true;
}

}  // namespace quibex::devserver
