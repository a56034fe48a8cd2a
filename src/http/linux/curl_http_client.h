#pragma once

#include <mutex>

#include "http/http_client.h"

namespace quibex::http {

// libcurl backend. Multipart files stream from disk (curl_mime_filedata); the read time-out is
// the longest quiet spell once connected, in either direction, which covers both a server that
// never answers and one that stalls in the middle of a body.
class CurlHttpClient final : public HttpClient {
  public:
    explicit CurlHttpClient(ClientOptions options = {});
    ~CurlHttpClient() override;
    Response send(const Request& request) override;

  private:
    ClientOptions options_;
    std::mutex mutex_;
    void* handle_ = nullptr;  // the kept easy handle when keep_alive is on
};

}  // namespace quibex::http
