/*
 * Splits an address by peeling parts off a shrinking view: scheme and network location from the
 * front, then fragment and query from the back, with the path as what remains. Nothing is
 * rejected; absent parts stay empty.
 */
#include "update/url_parts.h"

#include <cctype>

#include "common/strings.h"

namespace quibex {

namespace {

bool is_scheme_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

bool is_ascii_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

UrlParts split_url(std::string_view url) {
    UrlParts parts;
    std::string_view rest = url;
    // A colon alone is not enough: "/a:b" has no scheme as it starts with no letter, but
    // "host:443/x" yields scheme "host" and path "443/x".
    if (const auto colon = rest.find(':');
        colon != std::string_view::npos && colon > 0 && is_ascii_alpha(rest.front())) {
        bool valid = true;
        for (char c : rest.substr(0, colon))
            valid = valid && is_scheme_char(c);
        if (valid) {
            parts.scheme = to_lower(rest.substr(0, colon));
            rest.remove_prefix(colon + 1);
        }
    }
    if (rest.substr(0, 2) == "//") {
        const auto end = rest.find_first_of("/?#", 2);
        // `end` counts from the start of `rest`, including the two slashes, hence the minus 2.
        parts.netloc = std::string(rest.substr(2, end == std::string_view::npos ? end : end - 2));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    }
    // The fragment goes before the query because it may contain "?": "/a#b?c" has fragment "b?c"
    // and no query.
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
        parts.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        parts.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    parts.path = std::string(rest);
    return parts;
}

bool netloc_has_port(std::string_view netloc) {
    // User information may hold colons of its own, so "user:pw@host" has no port. A bare trailing
    // colon, as in "host:", does count as one.
    const auto at = netloc.rfind('@');
    std::string_view host = at == std::string_view::npos ? netloc : netloc.substr(at + 1);
    // The colons of a bracketed IPv6 literal are not a port separator.
    if (const auto bracket = host.rfind(']'); bracket != std::string_view::npos)
        host.remove_prefix(bracket + 1);
    return host.find(':') != std::string_view::npos;
}

}  // namespace quibex
