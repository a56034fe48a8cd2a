#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quibex::http {

using Headers = std::vector<std::pair<std::string, std::string>>;

// A file sent as one part of a multipart body, streamed from disk while the request goes out.
struct FilePart {
    std::string field;
    std::filesystem::path path;
    std::string filename;
    std::string content_type = "application/octet-stream";
};

struct Request {
    std::string method = "GET";  // upper case
    std::string url;
    Headers headers;
    std::vector<std::pair<std::string, std::string>> query;
    // Without files: an application/x-www-form-urlencoded body. With files: the text parts of
    // the multipart body, all of them before the file parts, in this order.
    std::vector<std::pair<std::string, std::string>> form;
    std::optional<nlohmann::json> json;
    std::vector<FilePart> files;
    std::chrono::milliseconds connect_timeout{std::chrono::seconds(30)};
    // The longest silence while waiting for or reading the answer.
    std::chrono::milliseconds read_timeout{std::chrono::seconds(30)};
    // An upper bound on the whole exchange, where a caller must not wait longer in any case.
    std::optional<std::chrono::milliseconds> total_timeout;
    bool verify = true;
    // An extra trust anchor (PEM file) instead of the system's certificate store.
    std::optional<std::filesystem::path> ca_file;
    bool follow_redirects = true;
    // Streamed download: each chunk of the body goes here instead of into Response::body.
    // Returning false aborts the transfer with TransportError kind "Aborted".
    std::function<bool(const char* data, std::size_t size)> on_body_chunk;
    // Called while the body goes out with the bytes sent so far and the body's whole length
    // (both count the multipart framing), possibly again with the same count while the answer
    // is awaited. Called on the sending thread: keep it short.
    std::function<void(std::uint64_t sent, std::uint64_t total)> on_upload_progress;
};

struct Response {
    int status = 0;
    Headers headers;  // names in lower case
    std::string body;
    // One entry per Request::files part: the SHA-256 (64 hex digits) of the bytes the transport
    // read from that file while sending it, so the file is never read twice; empty where the
    // file was not read to its end.
    std::vector<std::string> file_sha256;
    std::optional<std::string> header(const std::string& name) const;
};

// A request that got no HTTP answer at all. kind_name() is what log lines show:
// "ConnectionError", "ConnectTimeout", "ReadTimeout", "SSLError", "InvalidURL",
// "TooManyRedirects", "Aborted" or "RequestException".
class TransportError : public std::runtime_error {
  public:
    TransportError(std::string kind, const std::string& message)
        : std::runtime_error(message), kind_(std::move(kind)) {}
    const std::string& kind_name() const { return kind_; }
    bool is_timeout() const { return kind_ == "ConnectTimeout" || kind_ == "ReadTimeout"; }

  private:
    std::string kind_;
};

struct ClientOptions {
    // Keep connections open between requests of this client (one client, one thread at a time).
    bool keep_alive = false;
    std::string user_agent;
};

// Sends HTTP(S) requests. Every status is a normal result; only a missing answer throws
// TransportError. Implementations are safe to use from one thread at a time per instance.
class HttpClient {
  public:
    virtual ~HttpClient() = default;
    virtual Response send(const Request& request) = 0;
};

}  // namespace quibex::http
