#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/clock.h"
#include "http/http_client.h"
#include "update/base_update_client.h"
#include "update/installer_verifier.h"
#include "update/release_host.h"
#include "update/update_state_file.h"

namespace quibex {

inline constexpr std::size_t MANIFEST_SIZE_LIMIT = 131072;  // 128 KiB
// How much of an oversized answer is read (and dropped) to learn its status.
inline constexpr std::size_t MANIFEST_DRAIN_LIMIT = 4 * 1024 * 1024;

// What a ManifestUpdateClient takes from its surroundings.
struct UpdateClientOptions {
    // The deployment's release host unless a test serves one of its own.
    ReleaseHost release_host;
    // Required: nothing is kept that it has not accepted.
    std::shared_ptr<InstallerVerifier> verifier;
    // Empty: the platform backend with persistent connections and the "User-Agent"
    // "Vorsel Quibex/<version>". A client given here must allow calls from several threads.
    std::shared_ptr<http::HttpClient> http_client;
    std::shared_ptr<Clock> clock;  // empty: the system clock
    // Where download folders are made; empty: the user's temporary directory.
    std::optional<std::filesystem::path> temp_dir;
    std::chrono::milliseconds state_lock_timeout{std::chrono::seconds(5)};
};

// The update client: reads the release manifest, keeps "update-state.json" beside user.ini,
// and downloads and verifies installers.
class ManifestUpdateClient final : public BaseUpdateClient {
  public:
    // Throws std::invalid_argument without a verifier.
    ManifestUpdateClient(std::shared_ptr<ConfigStore> config, UpdateClientOptions options);

    // The state object; see UpdateStateFile::read for the errors.
    nlohmann::json state() const;
    void merge_state(const nlohmann::json& values);

    // The record stored by an earlier successful check, re-derived from its address, when it
    // is newer than the running version; nothing otherwise and on any error.
    std::optional<PendingUpdate> cached_update() override;
    // Due when "last_checked" is missing, unreadable or at least 24 hours old.
    bool should_check_update() override;
    // Every check records its own time.
    void record_update_check() override {}
    std::optional<nlohmann::json> get_service_version() override { return std::nullopt; }
    UpdateEvaluation evaluate_update(const std::optional<PendingUpdate>& info) override;
    bool should_notify_update(const PendingUpdate& info) override;
    void record_update_notification(const PendingUpdate& info) override;
    // Fetches the manifest and records the outcome in the state: "available", "last_error"
    // and "last_checked" after a success, only the last two after a failure (which is then
    // thrown on). One check at a time per client.
    std::optional<PendingUpdate> check_for_updates() override;
    std::optional<std::filesystem::path> download_installer(
        const std::optional<PendingUpdate>& info) override;
    // The verified installer, or nothing after a failure, which is logged only as
    // "Update download rejected (<kind>)" and leaves no file behind.
    std::optional<std::filesystem::path> download_update(
        const std::string& filename, const std::optional<std::string>& expected_checksum);

    // The kind of the error that ended the last check; nothing after a successful one.
    std::optional<std::string> last_error() const;
    const std::filesystem::path& state_path() const { return state_file_.path(); }

  private:
    std::string fetch_manifest();
    std::string now_text() const;
    void set_last_error(std::optional<std::string> kind);

    UpdateClientOptions options_;
    UpdateStateFile state_file_;
    std::shared_ptr<http::HttpClient> http_;
    std::shared_ptr<Clock> clock_;
    std::mutex check_mutex_;
    mutable std::mutex error_mutex_;
    std::optional<std::string> last_error_;
};

}  // namespace quibex
