#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "http/http_client.h"

namespace quibex {

class ConfigStore;

// Everything a caller of ServiceClient::request may pass beyond method and URL.
struct RequestOptions {
    http::Headers headers;
    std::vector<std::pair<std::string, std::string>> query;
    std::vector<std::pair<std::string, std::string>> form;
    std::optional<nlohmann::json> json;
    std::vector<http::FilePart> files;
    std::chrono::milliseconds connect_timeout{std::chrono::seconds(30)};
    std::chrono::milliseconds read_timeout{std::chrono::seconds(30)};
    bool verify = true;
    std::optional<std::filesystem::path> ca_file;
    std::function<bool(const char*, std::size_t)> on_body_chunk;           // streamed body
    std::function<void(std::uint64_t, std::uint64_t)> on_upload_progress;  // sent, total
};

// The one way to the upload service: every call carries the client's identity and the token of
// the store it was made for, and leaves one log line without query, credentials or port.
// Safe to use from several threads when its transport is.
class ServiceClient {
  public:
    // `store` may be empty: then no Authorization header is sent.
    ServiceClient(std::shared_ptr<const ConfigStore> store,
                  std::shared_ptr<http::HttpClient> transport);

    // "QZ-FROM-APP", "QZ-FROM-DEVICE-ID" and, when the store holds a token, "Authorization".
    // The token is read at each call: another process may have signed in meanwhile.
    http::Headers common_headers() const;

    // Sends one request with the common headers beneath the caller's and logs it. Every HTTP
    // status is returned; a missing answer logs an error line and rethrows the
    // http::TransportError. Throws std::invalid_argument for a method that is not an HTTP verb.
    http::Response request(const std::string& method, const std::string& url,
                           const RequestOptions& options = {}) const;

    // The transport itself, for a caller that writes its own log lines.
    http::HttpClient& transport() const { return *transport_; }

  private:
    std::shared_ptr<const ConfigStore> store_;
    std::shared_ptr<http::HttpClient> transport_;
};

// A client of the given store over this platform's own HTTP backend.
std::shared_ptr<ServiceClient> make_service_client(std::shared_ptr<const ConfigStore> store);

}  // namespace quibex
