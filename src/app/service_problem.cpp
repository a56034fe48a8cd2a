/*
 * Maps the outcome of a token check to a locale key plus its placeholder values, or to nothing
 * when the service itself is not the problem.
 */
#include "app/service_problem.h"

namespace quibex {

std::optional<KeyedText> service_problem_text(const ValidationOutcome& outcome) {
    using Kind = ValidationOutcome::Kind;
    switch (outcome.kind) {
        case Kind::NoUploadUrl:
            return KeyedText{"service_no_url", {}};
        case Kind::Unreachable:
            return KeyedText{"service_unreachable_at", {outcome.url}};
        case Kind::Unexpected:
        case Kind::ServerError:
            // Status 503 gives {"503", url}; a missing status becomes "?" so that the address
            // stays the second value.
            return KeyedText{"service_answered_status",
                             {outcome.status ? std::to_string(*outcome.status) : "?", outcome.url}};
        case Kind::Valid:
        case Kind::NoToken:
        case Kind::Refused:
            break;
    }
    return std::nullopt;
}

}  // namespace quibex
