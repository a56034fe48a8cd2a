#pragma once

#include <string>
#include <string_view>

namespace quibex {

// An address split the way the usual URL splitters do it, without decoding anything:
// "scheme://netloc/path?query#fragment". The scheme is lower-cased; everything else is kept
// as written. An address without a valid scheme has an empty one.
struct UrlParts {
    std::string scheme;
    std::string netloc;
    std::string path;
    std::string query;
    std::string fragment;
};

UrlParts split_url(std::string_view url);

// Whether a network location carries a port ("host:443", "[::1]:8443").
bool netloc_has_port(std::string_view netloc);

}  // namespace quibex
