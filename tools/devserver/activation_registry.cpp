/*
 * Keeps the sign-ins of the server in memory, from creation to confirmation. A map finds them by
 * guid and a list of guids keeps their order of creation; one mutex guards both. Callers receive
 * copies, so they can read an activation without the lock.
 */
#include "activation_registry.h"

#include "secure_random.h"

namespace quibex::devserver {

// Leaves out the token, so listings show whether a sign-in is confirmed but not its credential.
nlohmann::json to_json(const Activation& activation) {
    return {
        {"guid", activation.guid},
        {"email", activation.email},
        {"link", activation.link},
        {"confirmed", activation.confirmed},
    };
}

ActivationRegistry::ActivationRegistry(TokenStore& tokens, std::string root_url)
    : tokens_(tokens), root_url_(std::move(root_url)) {}

Activation ActivationRegistry::create(const std::string& email) {
    Activation activation;
    activation.guid = random_guid();
    activation.email = email;
    activation.link = root_url_ + "/activate/" + activation.guid;
    std::lock_guard lock(mutex_);
    // Map and list change under the same lock, so to_json finds every listed guid with at().
    by_guid_[activation.guid] = activation;
    order_.push_back(activation.guid);
    return activation;
}

std::optional<Activation> ActivationRegistry::find(const std::string& guid) const {
    std::lock_guard lock(mutex_);
    if (auto it = by_guid_.find(guid); it != by_guid_.end())
        return it->second;
    return std::nullopt;
}

std::optional<Activation> ActivationRegistry::confirm(const std::string& guid) {
    std::lock_guard lock(mutex_);
    auto it = by_guid_.find(guid);
    if (it == by_guid_.end())
        return std::nullopt;
    // A second click on the link must not issue a second token behind the client's back.
    if (!it->second.confirmed) {
        it->second.confirmed = true;
        // Issued while the mutex is held, so two simultaneous confirmations still yield one token.
        it->second.token = tokens_.issue(it->second.email);
    }
    return it->second;
}

nlohmann::json ActivationRegistry::to_json() const {
    std::lock_guard lock(mutex_);
    auto list = nlohmann::json::array();
    for (const auto& guid : order_)
        list.push_back(devserver::to_json(by_guid_.at(guid)));
    return list;
}

}  // namespace quibex::devserver
