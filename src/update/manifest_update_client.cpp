/*
 * Checks a release host for a newer installer and downloads it, with a JSON state file carrying
 * results from one run to the next. A check fetches the manifest, parses it into one record,
 * compares its version with the running one and merges the outcome into the state. The
 * cached-update, timing and notification queries answer from that state without the network and
 * fall back to a default on errors. A check holds check_mutex_ from the request to the merge,
 * while downloads do not take it.
 */
#include "update/manifest_update_client.h"

#include <stdexcept>

#include "common/constants.h"
#include "common/time_format.h"
#include "http/create_http_client.h"
#include "logging/log.h"
#include "platform/platform_factory.h"
#include "update/error_kind.h"
#include "update/installer_download.h"
#include "update/installer_info.h"
#include "update/parse_manifest.h"
#include "update/update_error.h"
#include "update/utf8_validation.h"
#include "update/version_key.h"

namespace quibex {

namespace fs = std::filesystem;

namespace {

// Shared by now_text, which writes the time, and should_check_update, which parses it; both must
// use the same format.
constexpr const char* last_checked_format = "%Y-%m-%dT%H:%M:%S";

// Strictly newer: a record with the running version's own key does not count.
bool newer_than_running(const PendingUpdate& info) {
    return version_key(info.version) > version_key(VERSION);
}

std::shared_ptr<http::HttpClient> default_http_client() {
    http::ClientOptions options;
    options.keep_alive = true;
    options.user_agent = std::string(APP_NAME) + "/" + std::string(VERSION);
    return http::create_http_client(options);
}

}  // namespace

// Members are initialized in the order the class declares them: options_ must come before
// state_file_, http_ and clock_, which read it. The path uses config_ because the parameter has
// been moved from by then, and the base class has replaced a null one.
ManifestUpdateClient::ManifestUpdateClient(std::shared_ptr<ConfigStore> config,
                                           UpdateClientOptions options)
    : BaseUpdateClient(std::move(config)),
      options_(std::move(options)),
      state_file_(config_->user_config_file().parent_path() / UPDATE_STATE_FILE_NAME,
                  options_.state_lock_timeout),
      http_(options_.http_client ? options_.http_client : default_http_client()),
      clock_(options_.clock ? options_.clock : system_clock()) {
    if (!options_.verifier)
        throw std::invalid_argument("an update client needs an installer verifier");
}

nlohmann::json ManifestUpdateClient::state() const {
    return state_file_.read();
}

void ManifestUpdateClient::merge_state(const nlohmann::json& values) {
    state_file_.merge(values);
}

std::optional<PendingUpdate> ManifestUpdateClient::cached_update() {
    try {
        const nlohmann::json current = state();
        const auto available = current.find("available");
        if (available == current.end() || available->is_null())
            return std::nullopt;
        // The stored "version" is not trusted: the state file is the user's to edit.
        PendingUpdate info = installer_info(available->at("downloadUrl").get<std::string>(),
                                            options_.release_host.name);
        // The running program may have been updated since the record was stored, so it is compared
        // again.
        if (newer_than_running(info))
            return info;
    } catch (const std::exception& e) {
        log::debug("Cached update ignored: {}", error_kind_name(e));
    }
    return std::nullopt;
}

bool ManifestUpdateClient::should_check_update() {
    try {
        const nlohmann::json current = state();
        const auto last = current.find("last_checked");
        if (last == current.end() || !last->is_string() || last->get<std::string>().empty())
            return true;
        const auto when = parse_local(last->get<std::string>(), last_checked_format);
        if (!when)
            return true;
        // At 23 hours 59 minutes the answer is still no; at exactly 24 hours it is yes.
        return clock_->now() - *when >= std::chrono::hours(24);
    } catch (const std::exception&) {
        return true;
    }
}

UpdateEvaluation ManifestUpdateClient::evaluate_update(const std::optional<PendingUpdate>& info) {
    UpdateEvaluation evaluation;
    evaluation.available = info && newer_than_running(*info);
    evaluation.mandatory = false;
    // Filled in even when the installer is not newer, so callers must go by "available".
    if (info)
        evaluation.latest_version = info->version;
    evaluation.reason =
        evaluation.available ? "A newer Quibex installer is available." : "Already up to date";
    return evaluation;
}

bool ManifestUpdateClient::should_notify_update(const PendingUpdate& info) {
    try {
        const nlohmann::json current = state();
        const auto notified = current.find("notified_version");
        // Only the last notified version is remembered, so a notice for any other version is due
        // again.
        return !(notified != current.end() && notified->is_string() &&
                 notified->get<std::string>() == info.version);
    } catch (const std::exception&) {
        return true;
    }
}

void ManifestUpdateClient::record_update_notification(const PendingUpdate& info) {
    // Errors of the merge are not caught here and reach the caller.
    merge_state({{"notified_version", info.version}});
}

std::optional<PendingUpdate> ManifestUpdateClient::check_for_updates() {
    std::lock_guard lock(check_mutex_);
    try {
        const PendingUpdate published =
            parse_manifest(fetch_manifest(), options_.release_host.name);
        std::optional<PendingUpdate> available;
        if (newer_than_running(published))
            available = published;
        set_last_error(std::nullopt);
        // A null "available" replaces an older record, which cached_update would otherwise go on
        // reading. If this merge throws, the catch below treats the whole check as failed and sets
        // the last error again.
        merge_state({{"available", available ? nlohmann::json(*available) : nlohmann::json()},
                     {"last_error", nullptr},
                     {"last_checked", now_text()}});
        return available;
    } catch (const std::exception& e) {
        const std::string kind = error_kind_name(e);
        set_last_error(kind);
        // "available" stays: a failed check says nothing about what is published. A failure
        // of this merge replaces the check's error.
        merge_state({{"last_error", kind}, {"last_checked", now_text()}});
        // Rethrows the error caught above, with its type and message intact, after only its kind
        // has been stored.
        throw;
    }
}

std::string ManifestUpdateClient::fetch_manifest() {
    std::string body;
    bool too_large = false;
    http::Request request;
    request.url = options_.release_host.connection_url(MANIFEST_PATH);
    request.connect_timeout = std::chrono::seconds(5);
    request.read_timeout = std::chrono::seconds(15);
    // Always verified: the skip_ssl_verify setting is for the upload service only.
    request.verify = true;
    request.ca_file = options_.release_host.ca_file;
    request.follow_redirects = false;
    // Past the limit the rest is read and dropped, up to a bound: an error page larger than
    // any manifest must still be reported by its status, which only a finished answer gives.
    std::size_t dropped = 0;
    request.on_body_chunk = [&](const char* data, std::size_t length) {
        // The flag stays set, so a later small chunk cannot be appended after a gap. With 131000
        // bytes held, 72 more reach the limit of 131072 and are kept; 73 more are dropped whole.
        if (too_large || body.size() + length > MANIFEST_SIZE_LIMIT) {
            too_large = true;
            dropped += length;
            return dropped <= MANIFEST_DRAIN_LIMIT;
        }
        body.append(data, length);
        return true;
    };

    http::Response response;
    try {
        response = http_->send(request);
    } catch (const http::TransportError&) {
        // Stopping the transfer from the callback may surface as a transport error. Once the limit
        // has been passed it is swallowed, so that the checks below choose the error.
        if (!too_large)
            throw;
    }
    // Tested before the size, so a 200 KiB page with status 404 is reported as an HTTP error.
    // Status 0 is let through to the size check.
    if (response.status != 0 && response.status != 200) {
        throw UpdateError(UpdateErrorKind::http_status,
                          "Update manifest returned HTTP " + std::to_string(response.status));
    }
    if (too_large)
        throw UpdateError(UpdateErrorKind::size_limit, "Update manifest exceeds the size limit");
    if (!is_valid_utf8(body))
        throw UpdateError(UpdateErrorKind::decode_error, "The update manifest is not UTF-8 text");
    return body;
}

std::optional<fs::path> ManifestUpdateClient::download_installer(
    const std::optional<PendingUpdate>& info) {
    if (!info)
        return std::nullopt;
    // An empty checksum counts as missing and gives way to hash_sha256. With neither present the
    // digest comparison is skipped, but the verifier still runs. An empty hash_sha256 is passed on
    // and rejected as an invalid checksum.
    const std::optional<std::string>& checksum =
        info->checksum && !info->checksum->empty() ? info->checksum : info->hash_sha256;
    return download_update(info->download_url, checksum);
}

std::optional<fs::path> ManifestUpdateClient::download_update(
    const std::string& filename, const std::optional<std::string>& expected_checksum) {
    try {
        // Inside the try because temp_directory_path can throw too.
        const fs::path temp_root =
            options_.temp_dir ? *options_.temp_dir : fs::temp_directory_path();
        // Keeps references to the client, host and verifier, so it must not outlive this object;
        // here it ends with the call.
        InstallerDownload download(*http_, options_.release_host, *options_.verifier, temp_root);
        return download.run(filename, expected_checksum);
    } catch (const std::exception& e) {
        // The kind only: the message may quote an address or a path.
        log::error("Update download rejected ({})", error_kind_name(e));
        return std::nullopt;
    }
}

std::optional<std::string> ManifestUpdateClient::last_error() const {
    // Uses its own mutex so that a reader need not wait for a running check, which holds
    // check_mutex_ during the request.
    std::lock_guard lock(error_mutex_);
    return last_error_;
}

void ManifestUpdateClient::set_last_error(std::optional<std::string> kind) {
    std::lock_guard lock(error_mutex_);
    last_error_ = std::move(kind);
}

std::string ManifestUpdateClient::now_text() const {
    return format_local(clock_->now(), last_checked_format);
}

}  // namespace quibex
