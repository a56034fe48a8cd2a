#pragma once

#include <string>

#include "auth/auth_app.h"

namespace quibex {

// What stops uploads after this validation, in words for the console ("not signed in", "the
// service answered HTTP 404 at <address>", ...); empty for a valid sign-in.
std::string validation_problem(const ValidationOutcome& outcome);

// The line that tells a user whose sign-in the service no longer knows what to do.
std::string sign_in_again_line();

}  // namespace quibex
