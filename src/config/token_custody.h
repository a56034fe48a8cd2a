#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/token_store.h"

namespace quibex {

// The sign-in token: held in memory, kept in the OS's protected storage. Several processes
// (tray, sign-in window, terminal) share that storage, so the rules below decide whose token
// wins. Not synchronised: the configuration store calls it under its own lock.
class TokenCustody {
  public:
    explicit TokenCustody(std::shared_ptr<TokenStore> store);

    // "" when signed out.
    const std::string& token() const { return token_; }
    // A token this process chose (sign-in, sign-out); save() takes it to the storage.
    void set(std::string token);
    // Drops a change not yet saved and takes up the stored token (a fresh load).
    void reload();
    // Takes up the stored token unless this process changed its own since (that one is newer).
    // Storage that cannot be read leaves the token as it is and raises unreadable().
    void refresh();
    // A token an earlier version left in a plain file goes to the storage; when that fails it
    // is held as this process's own, to be saved by the next save(). False then.
    bool adopt_plain(const std::string& plain);
    // Stores `plain` as it is, without taking it up (a token found while creating user.ini).
    // Throws TokenStoreError.
    void store(const std::string& plain);
    // Writes the token when this process changed it. Throws TokenStoreError, keeping the change.
    void save();
    // The service refused `refused`: it goes from memory and storage, unless the storage
    // meanwhile holds another token, which is then taken up. Throws TokenStoreError when the
    // storage cannot be written (the token is gone from memory all the same).
    void forget_refused(const std::string& refused);
    bool unreadable() const { return unreadable_; }
    std::string describe() const { return store_->describe(); }

  private:
    void read_stored();

    std::shared_ptr<TokenStore> store_;
    std::string token_;
    // Set in this process and not yet saved.
    bool changed_ = false;
    bool unreadable_ = false;
};

}  // namespace quibex
