#pragma once

#include <string>

namespace quibex::http {

// The URL reduced to scheme, lower-case host and path: what a log line or a message may show
// of an address (no query, credentials or port).
std::string safe_url(const std::string& url);

}  // namespace quibex::http
