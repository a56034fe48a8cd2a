/*
 * Extracts the bearer token from a request and checks it against the token store, writing the 401
 * answer itself on failure.
 */
#include "bearer_auth.h"

#include <strings.h>

#include "exchange.h"

namespace quibex::devserver {

std::optional<std::string> bearer_token(const httplib::Request& req) {
    if (!req.has_header("Authorization"))
        return std::nullopt;
    const auto value = req.get_header_value("Authorization");
    constexpr std::string_view scheme = "Bearer ";
    // The scheme matches in any letter case; a value no longer than "Bearer " cannot hold a token.
    if (value.size() <= scheme.size() ||
        strncasecmp(value.c_str(), scheme.data(), scheme.size()) != 0) {
        return std::nullopt;
    }
    // Trims surrounding spaces: "bearer   abc " has first 9 and last 11, giving "abc". A value
    // with only spaces after the scheme has no first and counts as missing.
    const auto first = value.find_first_not_of(' ', scheme.size());
    const auto last = value.find_last_not_of(' ');
    if (first == std::string::npos)
        return std::nullopt;
    return value.substr(first, last - first + 1);
}

std::optional<std::string> authorize(const TokenStore& tokens, const httplib::Request& req,
                                     httplib::Response& res) {
    const auto token = bearer_token(req);
    if (!token) {
        reply_message(res, 401, "Missing bearer token");
        return std::nullopt;
    }
    if (!tokens.contains(*token)) {
        reply_message(res, 401, "Invalid or expired token");
        return std::nullopt;
    }
    return token;
}

}  // namespace quibex::devserver
