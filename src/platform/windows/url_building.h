#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quibex::http {

// Percent-encodes every byte except the unreserved characters (letters, digits, "-._~"); with
// `space_as_plus` a blank becomes "+", as query strings write it.
std::string percent_encode(std::string_view text, bool space_as_plus = false);

// The URL with the parameters added to its query ("?" or "&"), names and values encoded.
// A fragment stays at the end.
std::string append_query(const std::string& url,
                         const std::vector<std::pair<std::string, std::string>>& query);

// Where a Location header sends the client: an absolute address as it is, otherwise the
// address resolved against `base` (scheme-relative "//host/...", absolute path, query-only or
// relative path).
std::string resolve_location(const std::string& base, const std::string& location);

}  // namespace quibex::http
