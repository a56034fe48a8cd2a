#pragma once

#include <memory>
#include <mutex>

#include "http/http_client.h"

namespace quibex::http {

class ProxySettings;

// WinHTTP backend, synchronous mode.
// - Time-outs: the connect time-out bounds name resolution and the TCP connect; the read
//   time-out bounds every single send and receive (so a stalled server is noticed however long
//   the body is); a total time-out shortens each of them to the time that is left.
// - Redirects are followed here rather than by WinHTTP, so that an Authorization header never
//   travels to another host and the limit and method rules match the other backend.
// - Multipart files are read from disk in chunks while the body is written.
// - Proxy: the user's system proxy settings (automatic detection, a configuration script or
//   a fixed proxy with its bypass list), else WinHTTP's own machine setting; see
//   system_proxy.h.
// - A private trust anchor (Request::ca_file) is refused with "SSLError" while verification
//   is on: WinHTTP checks the server only against the Windows certificate store, and a
//   synchronous WinHTTP request cannot be stopped between the handshake and sending its
//   headers, so checking the certificate ourselves would only notice a wrong server after the
//   headers (and the bearer token) had reached it. Trust a private CA on Windows by adding it
//   to the user's "Root" certificate store.
class WinHttpClient final : public HttpClient {
  public:
    explicit WinHttpClient(ClientOptions options = {});
    ~WinHttpClient() override;
    WinHttpClient(const WinHttpClient&) = delete;
    WinHttpClient& operator=(const WinHttpClient&) = delete;

    Response send(const Request& request) override;

  private:
    ClientOptions options_;
    std::mutex mutex_;
    void* session_ = nullptr;  // the kept WinHTTP session when keep_alive is on
    std::unique_ptr<ProxySettings> proxy_;
};

}  // namespace quibex::http
