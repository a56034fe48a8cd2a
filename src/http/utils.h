#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "http/http_client.h"

namespace quibex {

class ConfigFact;

// Everything a caller of logged_request may pass beyond method and URL.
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
    std::function<bool(const char*, std::size_t)> on_body_chunk;  // streamed body
};

// Static helpers shared by the whole client: runtime files, device identity and the one
// wrapper through which service calls go.
class Utils {
  public:
    static std::string get_runtime_base_dir();
    static std::string resolve_runtime_path(std::initializer_list<std::string> segments);
    static std::string get_icon_image_path(const std::string& name);

    static std::string get_device_id();
    // "QZ-FROM-APP", "QZ-FROM-DEVICE-ID" and, when the store holds a token, "Authorization".
    static http::Headers get_common_headers(const ConfigFact* store = nullptr);

    // Sends one request with the common headers of the process-wide store beneath the caller's
    // headers, and logs one line without query, credentials or port. Every HTTP status is
    // returned; a missing answer logs an error line and rethrows the http::TransportError.
    // Throws std::invalid_argument for a method that is not an HTTP verb.
    static http::Response logged_request(const std::string& method, const std::string& url,
                                         const RequestOptions& options = {});

    // The URL reduced to scheme, lower-case host and path.
    static std::string safe_url(const std::string& url);

    // The process-wide store whose token logged_request sends (set once at start).
    static void set_config(std::shared_ptr<ConfigFact> store);
    static std::shared_ptr<ConfigFact> config();
    // The transport under logged_request; tests hand in their own.
    static void set_transport(std::shared_ptr<http::HttpClient> transport);
    static std::shared_ptr<http::HttpClient> transport();
};

}  // namespace quibex
