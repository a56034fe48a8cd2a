/*
 * Chooses the HTTP backend at compile time, so callers need only the HttpClient interface.
 */
#include "http/create_http_client.h"

#ifdef _WIN32
#include "http/windows/winhttp_client.h"
#else
#include "http/linux/curl_http_client.h"
#endif

namespace quibex::http {

// Each call builds a new client owned by the caller; keep one to reuse its connections.
std::unique_ptr<HttpClient> create_http_client(const ClientOptions& options) {
#ifdef _WIN32
    return std::make_unique<WinHttpClient>(options);
#else
    return std::make_unique<CurlHttpClient>(options);
#endif
}

}  // namespace quibex::http
