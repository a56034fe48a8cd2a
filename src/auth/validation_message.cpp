/*
 * Turns a validation outcome into the words the console shows, and holds the fixed hint for
 * signing in again.
 */
#include "auth/validation_message.h"

namespace quibex {

std::string sign_in_again_line() {
    return "The service no longer knows this sign-in - sign in again with 'vorsel-quibex "
           "--sign-in <e-mail address>'";
}

std::string validation_problem(const ValidationOutcome& outcome) {
    using Kind = ValidationOutcome::Kind;
    // Stays empty when the outcome has no status, so the cases below never dereference a missing
    // one.
    const std::string status = outcome.status ? std::to_string(*outcome.status) : "";
    switch (outcome.kind) {
        case Kind::Valid:
            return "";
        case Kind::NoUploadUrl:
            return "no upload_url is configured";
        case Kind::NoToken:
            return "not signed in";
        case Kind::Refused:
            return "sign-in expired (the service answered HTTP " + status + ")";
        case Kind::Unexpected:
        case Kind::ServerError:
            return "the service answered HTTP " + status + " at " + outcome.url;
        case Kind::Unreachable:
            return "server unreachable at " + outcome.url +
                   (outcome.detail.empty() ? "" : " (" + outcome.detail + ")");
    }
    // The switch has no default, which lets a compiler warn about a Kind without a case; this
    // return covers a value outside the enumerators.
    return "";
}

}  // namespace quibex
