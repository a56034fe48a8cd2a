/*
 * Builds request URLs and works out redirect targets, purely on strings. append_query encodes
 * names and values with percent_encode and puts them before a fragment; resolve_location splits
 * the base URL into origin, path and query and keeps as much of it as the location leaves out.
 */
#include "platform/windows/url_building.h"

#include <cctype>

namespace quibex::http {

namespace {

// Takes an unsigned char because std::isalnum is undefined for negative values, which bytes above
// 0x7F would be as a signed char.
bool is_unreserved(unsigned char c) {
    return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~';
}

// "scheme:" at the start, as RFC 3986 spells a scheme.
bool has_scheme(std::string_view url) {
    // The first colon must end the scheme: in "/a:b" the slash, and in "1a:b" the leading digit,
    // rules it out.
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    if (std::isalpha(static_cast<unsigned char>(url[0])) == 0)
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (std::isalnum(c) == 0 && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

}  // namespace

std::string percent_encode(std::string_view text, bool space_as_plus) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (is_unreserved(c)) {
            out += ch;
        } else if (c == ' ' && space_as_plus) {
            out += '+';
        } else {
            // Works byte by byte, so a UTF-8 "é" becomes "%C3%A9".
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

std::string append_query(const std::string& url,
                         const std::vector<std::pair<std::string, std::string>>& query) {
    if (query.empty())
        return url;
    const auto hash = url.find('#');
    std::string head = url.substr(0, hash);
    const std::string fragment = hash == std::string::npos ? "" : url.substr(hash);
    char separator = head.find('?') == std::string::npos ? '?' : '&';
    // "http://host/path?" already ends in a separator.
    if (!head.empty() && (head.back() == '?' || head.back() == '&'))
        separator = '\0';
    for (const auto& [name, value] : query) {
        if (separator != '\0')
            head += separator;
        head += percent_encode(name, true) + "=" + percent_encode(value, true);
        separator = '&';
    }
    return head + fragment;
}

std::string resolve_location(const std::string& base, const std::string& location) {
    if (has_scheme(location))
        return location;
    const auto scheme_end = base.find("://");
    const std::string scheme = scheme_end == std::string::npos ? "" : base.substr(0, scheme_end);
    if (location.rfind("//", 0) == 0)
        return scheme + ":" + location;

    // Searching starts past "://", so that its slashes are not taken for the path.
    const std::size_t authority_start = scheme_end == std::string::npos ? 0 : scheme_end + 3;
    const std::size_t path_start = base.find_first_of("/?#", authority_start);
    const std::string origin = base.substr(0, path_start);
    std::string path;
    std::string query;
    if (path_start != std::string::npos) {
        // Without a '#' the length is far too large, and substr stops at the end of the string.
        const std::string rest = base.substr(path_start, base.find('#', path_start) - path_start);
        const auto question = rest.find('?');
        path = rest.substr(0, question);
        query = question == std::string::npos ? "" : rest.substr(question);
    }
    if (path.empty())
        path = "/";

    if (location.empty())
        return origin + path + query;
    if (location[0] == '/')
        return origin + location;
    if (location[0] == '?')
        return origin + path + location;
    if (location[0] == '#')
        return origin + path + query + location;
    // A relative path replaces the last segment of the base path.
    return origin + path.substr(0, path.rfind('/') + 1) + location;
}

}  // namespace quibex::http
