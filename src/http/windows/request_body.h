#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "http/http_client.h"

namespace quibex::http {

// The body of a request as WinHTTP sends it: its length up front, then the bytes in pieces.
// Text is held in memory; the files of a multipart body stay on disk and are read in chunks
// while the body is written, so a batch of large files never sits in memory.
class RequestBody {
  public:
    // The body `request` asks for: multipart form data when it has files (text fields first,
    // in order, then the files), else JSON, else an urlencoded form, else nothing. The files
    // are opened here, so a file that cannot be read fails (TransportError
    // "RequestException") before anything is sent. They stay open while the body lives.
    static RequestBody for_request(const Request& request);

    RequestBody(RequestBody&&) noexcept;
    RequestBody& operator=(RequestBody&&) noexcept;
    ~RequestBody();

    // The Content-Type header's value; empty when there is no body.
    const std::string& content_type() const { return content_type_; }
    std::uint64_t length() const { return length_; }

    // Hands every byte to `write`, in order, from the first byte on; may be called again (the
    // same body goes out again after a redirect that keeps it). Throws TransportError
    // "RequestException" when a file no longer has the size it had when it was opened.
    void write_to(const std::function<void(const char* data, std::size_t size)>& write) const;

    // After write_to: one SHA-256 (hex) per file of the request, of the bytes read for the last
    // pass; empty for a file that pass did not finish.
    const std::vector<std::string>& file_digests() const { return digests_; }

  private:
    struct Piece;
    RequestBody();

    std::string content_type_;
    std::uint64_t length_ = 0;
    std::vector<Piece> pieces_;
    mutable std::vector<std::string> digests_;
};

}  // namespace quibex::http
