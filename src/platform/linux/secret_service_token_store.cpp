/*
 * Keeps one token per configuration folder in the desktop keyring through libsecret's synchronous
 * calls. Lookup, store and clear pass the same schema and the same two attributes, which is how
 * they reach the same item. Failures reported by libsecret become `TokenStoreError`, and
 * `available` turns that into a plain false.
 */
#include "platform/linux/secret_service_token_store.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <system_error>

namespace quibex {

namespace {

// Static, so the pointer handed to libsecret stays valid; the null name ends the attribute list.
const SecretSchema* token_schema() {
    static const SecretSchema schema = {"org.vorsel.Quibex.Token",
                                        SECRET_SCHEMA_NONE,
                                        {
                                            {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {"scope", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        },
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

constexpr const char* kApplication = "Vorsel Quibex";

// Takes ownership of the error: the message is copied before the free. Null is accepted and gives
// "unknown error".
std::string take_error(GError* error) {
    std::string message =
        error != nullptr && error->message != nullptr ? error->message : "unknown error";
    if (error != nullptr)
        g_error_free(error);
    return message;
}

// An empty variable counts as unset in both checks.
bool session_bus_configured() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return true;
    // Without an address GLib would try X11 autolaunch; only the standard per-user socket counts.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
    }
    return false;
}

}  // namespace

// Normalizing is purely textual: `/home/u/./cfg` and `/home/u/cfg` share a token, but a symbolic
// link to the folder gets its own scope.
SecretServiceTokenStore::SecretServiceTokenStore(std::filesystem::path user_config_dir)
    : scope_(user_config_dir.lexically_normal().string()) {}

bool SecretServiceTokenStore::available() {
    if (!session_bus_configured())
        return false;
    try {
        // A real lookup is the test. Finding no token still counts as available, since `load` then
        // returns nothing instead of throwing.
        load();
        return true;
    } catch (const TokenStoreError&) {
        return false;
    }
}

std::optional<std::string> SecretServiceTokenStore::load() {
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(token_schema(), nullptr, &error, "application",
                                                kApplication, "scope", scope_.c_str(), nullptr);
    // Checked before the null test, because a null secret comes back both on failure and when no
    // item matches.
    if (error != nullptr)
        throw TokenStoreError("secret service lookup failed: " + take_error(error));
    if (secret == nullptr)
        return std::nullopt;
    std::string token(secret);
    secret_password_free(secret);
    // An empty item reads as no token, in line with `save`, where empty means removal.
    if (token.empty())
        return std::nullopt;
    return token;
}

void SecretServiceTokenStore::save(const std::string& token) {
    GError* error = nullptr;
    if (token.empty()) {
        secret_password_clear_sync(token_schema(), nullptr, &error, "application", kApplication,
                                   "scope", scope_.c_str(), nullptr);
        // Only the error counts: clearing when nothing is stored returns false without one, and
        // that is fine.
        if (error != nullptr)
            throw TokenStoreError("secret service clear failed: " + take_error(error));
        return;
    }
    const std::string label = std::string(kApplication) + " sign-in token";
    // An item with the same attributes is replaced, so repeated saves do not pile up.
    gboolean ok = secret_password_store_sync(
        token_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), token.c_str(), nullptr, &error,
        "application", kApplication, "scope", scope_.c_str(), nullptr);
    if (error != nullptr || !ok) {
        throw TokenStoreError("secret service store failed: " + take_error(error));
    }
}

}  // namespace quibex
