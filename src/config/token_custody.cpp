#include "config/token_custody.h"

#include "logging/log.h"

namespace quibex {

TokenCustody::TokenCustody(std::shared_ptr<TokenStore> store) : store_(std::move(store)) {}

void TokenCustody::set(std::string token) {
    token_ = std::move(token);
    changed_ = true;
}

void TokenCustody::read_stored() {
    try {
        // Nothing stored: a token held here was signed out elsewhere.
        token_ = store_->load().value_or("");
        unreadable_ = false;
    } catch (const std::exception& e) {
        if (!unreadable_) {
            log::warning("Could not read the token from protected storage ({}): {}",
                         store_->describe(), e.what());
        }
        unreadable_ = true;
    }
}

void TokenCustody::reload() {
    changed_ = false;
    read_stored();
}

void TokenCustody::refresh() {
    if (!changed_)
        read_stored();
}

bool TokenCustody::adopt_plain(const std::string& plain) {
    try {
        store_->save(plain);
        log::info("Moved the token from user.ini into protected storage ({})", store_->describe());
        changed_ = false;
        read_stored();
        return true;
    } catch (const TokenStoreError& e) {
        log::warning("Could not move the token into protected storage: {}", e.what());
        token_ = plain;
        changed_ = true;
        return false;
    }
}

void TokenCustody::store(const std::string& plain) {
    store_->save(plain);
}

void TokenCustody::save() {
    if (!changed_)
        return;
    store_->save(token_);
    changed_ = false;
    unreadable_ = false;
}

void TokenCustody::forget_refused(const std::string& refused) {
    std::optional<std::string> stored;
    try {
        stored = store_->load();
    } catch (const std::exception& e) {
        // Unreadable: the service's refusal of this very token still removes it.
        log::debug("Token store unreadable while forgetting a refused token: {}", e.what());
        stored = refused;
    }
    if (stored && !stored->empty() && *stored != refused) {
        // Another process stored a newer token meanwhile: that one is not the refused one.
        token_ = *stored;
        changed_ = false;
        return;
    }
    // Cleared in memory at once; a failed removal from storage is retried by the next save.
    token_.clear();
    changed_ = true;
    store_->save("");
    changed_ = false;
    unreadable_ = false;
}

}  // namespace quibex
