/*
 * Picks where the token is stored: the secret service when a trial lookup succeeds, else a file in
 * the configuration folder. Before the secret store is returned, a token left in the file is
 * carried over to it.
 */
#include <cstdlib>
#include <memory>

#include "logging/log.h"
#include "platform/linux/file_token_store.h"
#include "platform/linux/linux_token_store.h"
#include "platform/linux/secret_service_token_store.h"

namespace quibex {

std::unique_ptr<TokenStore> create_linux_token_store(const std::filesystem::path& user_config_dir) {
    const std::filesystem::path file = user_config_dir / "token";
    const char* forced = std::getenv("QUIBEX_TOKEN_STORE");
    // Only the exact value `file` skips the secret service; an unset variable or other text does
    // not.
    const bool force_file = forced != nullptr && std::string(forced) == "file";
    if (!force_file) {
        auto secret = std::make_unique<SecretServiceTokenStore>(user_config_dir);
        if (secret->available()) {
            // A token kept in the file while no Secret Service ran moves into the keyring.
            FileTokenStore fallback(file);
            try {
                // A token already in the keyring wins and is not overwritten by the file's.
                if (auto old = fallback.load(); old && !secret->load()) {
                    // Saved before the file is emptied, so a save that throws leaves the old copy.
                    secret->save(*old);
                    fallback.save("");
                    log::info(
                        "Moved the stored token from the private file into the secret service");
                }
            } catch (const TokenStoreError& e) {
                log::warning("Could not move the stored token into the secret service: {}",
                             e.what());
            }
            return secret;
        }
        log::warning(
            "No Secret Service answers on the session bus; the token is kept in a file readable "
            "only by you: {}",
            file.string());
    }
    return std::make_unique<FileTokenStore>(file);
}

}  // namespace quibex
