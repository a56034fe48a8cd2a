#pragma once

#include <httplib.h>

#include <optional>
#include <string>

#include "token_store.h"

namespace quibex::devserver {

// The token of an "Authorization: Bearer <token>" header, or none.
std::optional<std::string> bearer_token(const httplib::Request& req);

// The request's token when the store knows it; otherwise answers 401 and gives none.
std::optional<std::string> authorize(const TokenStore& tokens, const httplib::Request& req,
                                     httplib::Response& res);

}  // namespace quibex::devserver
