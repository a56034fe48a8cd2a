#pragma once

#include <memory>

#include "http/http_client.h"

namespace quibex::http {

// The HTTP backend of this platform (libcurl on Linux, WinHTTP on Windows).
std::unique_ptr<HttpClient> create_http_client(const ClientOptions& options = {});

}  // namespace quibex::http
