#pragma once

#include <gtest/gtest.h>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "config/config_store.h"
#include "fakes/fake_platform_manager.h"
#include "fakes/fake_token_store.h"
#include "logging/log.h"
#include "temp_dir.h"
#include "test_config.h"
#include "update/installer_verifier.h"
#include "update/manifest_update_client.h"
#include "update/update_error.h"

namespace quibex::test {

class SettableClock final : public Clock {
  public:
    explicit SettableClock(std::chrono::system_clock::time_point now) : now_(now) {}
    std::chrono::system_clock::time_point now() const override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    void advance(std::chrono::seconds by) {
        std::lock_guard lock(mutex_);
        now_ += by;
    }

  private:
    mutable std::mutex mutex_;
    std::chrono::system_clock::time_point now_;
};

// Records what it was asked to verify; refuses when told to.
class RecordingVerifier final : public InstallerVerifier {
  public:
    std::filesystem::path verify(const std::filesystem::path& installer) override {
        seen.push_back(installer);
        seen_content = read_file(installer);
        if (refuse) {
            throw UpdateError(UpdateErrorKind::untrusted_signature,
                              "The update has no trusted, timestamped Vorsel signature");
        }
        return installer;
    }
    bool refuse = false;
    std::vector<std::filesystem::path> seen;
    std::string seen_content;
};

// An HTTP client for tests that must never reach the network.
class ForbiddenHttpClient final : public http::HttpClient {
  public:
    http::Response send(const http::Request& request) override {
        ADD_FAILURE() << "unexpected request to " << request.url;
        throw http::TransportError("ConnectionError", "no network in this test");
    }
};

// Collects log messages (message text only) while it lives.
class LogLines {
  public:
    LogLines() : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(stream_)) {
        // "\n" whatever the platform's line end, so that expected texts read the same everywhere.
        sink_->set_formatter(std::make_unique<spdlog::pattern_formatter>(
            "%l|%v", spdlog::pattern_time_type::local, "\n"));
        log::logger().sinks().push_back(sink_);
    }
    ~LogLines() {
        auto& sinks = log::logger().sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
    }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    // "level|message" lines, e.g. "error|Update download rejected (HTTPError)".
    std::string text() const {
        log::logger().flush();
        return stream_.str();
    }

  private:
    std::ostringstream stream_;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};

// A configuration store and an update client living in a temp folder.
class UpdateClientTest : public ::testing::Test {
  protected:
    UpdateClientTest() {
        config = make_test_config(tmp.path(), "").store;
        std::filesystem::create_directories(downloads());
    }

    // Options pointing at the deployment's host with no network; tests replace what they need.
    UpdateClientOptions options() {
        UpdateClientOptions o;
        o.verifier = verifier;
        o.http_client = std::make_shared<ForbiddenHttpClient>();
        o.clock = clock;
        o.temp_dir = downloads();
        o.state_lock_timeout = std::chrono::milliseconds(200);
        return o;
    }
    std::unique_ptr<ManifestUpdateClient> make_client() {
        return std::make_unique<ManifestUpdateClient>(config, options());
    }
    std::unique_ptr<ManifestUpdateClient> make_client(UpdateClientOptions o) {
        return std::make_unique<ManifestUpdateClient>(config, std::move(o));
    }

    std::filesystem::path state_file() const {
        return config->user_config_file().parent_path() / "update-state.json";
    }
    std::filesystem::path downloads() const { return tmp / "downloads"; }
    // Everything left in the download area.
    std::vector<std::filesystem::path> leftovers() const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(downloads()))
            found.push_back(entry.path());
        return found;
    }

    TempDir tmp;
    std::shared_ptr<ConfigStore> config;
    std::shared_ptr<RecordingVerifier> verifier = std::make_shared<RecordingVerifier>();
    // Mid-June, noon: far from any daylight-saving switch.
    std::shared_ptr<SettableClock> clock =
        std::make_shared<SettableClock>(std::chrono::system_clock::from_time_t(1781870400));
};

}  // namespace quibex::test
