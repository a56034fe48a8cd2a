#pragma once

#include <optional>
#include <string>
#include <vector>

#include "auth/auth_app.h"

namespace quibex {

// A notice's message as a locale key and the values for its placeholders.
struct KeyedText {
    std::string key;
    std::vector<std::string> args;
};

// Why the service cannot be used, for a notice in the user's language: the address that cannot
// be reached, or the status it answered there. Empty for outcomes that are about the sign-in
// itself (valid, no token, refused).
std::optional<KeyedText> service_problem_text(const ValidationOutcome& outcome);

}  // namespace quibex
