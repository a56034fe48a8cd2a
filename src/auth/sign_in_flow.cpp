/*
 * Polls for the token of a started activation and has it saved and validated once it arrives. The
 * injected waiter supplies both the clock and the sleeps, so the pacing follows whatever time it
 * keeps. Each round asks auth_ once, picks a delay from the answer and may report a change through
 * the status sink. The loop ends with a validated token, after the time limit or when a wait is
 * interrupted.
 */
#include "auth/sign_in_flow.h"

#include <thread>

#include "common/strings.h"
#include "logging/log.h"

namespace quibex {

using namespace std::chrono_literals;

// Sleeps in slices of at most 200 ms so that the flag is tested in between: 500 ms takes about
// three slices of 200, 200 and 100. With the flag already set it returns false even for a zero
// duration.
bool InterruptibleWaiter::wait_for(std::chrono::milliseconds duration) {
    const auto deadline = std::chrono::steady_clock::now() + duration;
    while (!interrupted_) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= 0ms)
            return true;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, 200ms));
    }
    return false;
}

std::optional<std::string> SignInFlow::error_key_for(const std::optional<std::string>& error) {
    if (error && *error == "auth_error_network")
        return "err_network";
    // A missing error becomes an empty string, which matches none of the searches and ends as
    // err_generic below.
    const std::string lower = error ? to_lower(*error) : "";
    if (lower.find("too many") != std::string::npos || lower.find("rate") != std::string::npos ||
        lower.find("429") != std::string::npos) {
        return "err_rate_limit";
    }
    if (!error || error->empty() || lower == "authentication failed" ||
        lower == "invalid response") {
        return "err_generic";
    }
    return std::nullopt;
}

SignInOutcome SignInFlow::poll(const std::string& activation_id, const std::string& email,
                               const StatusSink& status) {
    const auto start = waiter_.now();
    bool warned = false;
    if (!waiter_.wait_for(500ms))
        return SignInOutcome::Interrupted;
    while (true) {
        // The limit is 120 + 5 = 125 s and is tested only between polls, so a poll or wait under
        // way is not cut short.
        if (waiter_.now() - start > kLinkLifetime + 5s)
            return SignInOutcome::TimedOut;
        const PollResult result = auth_.poll_token(activation_id);
        // Stays at 5 s for a pending answer and also for a "success" that carries no token.
        std::chrono::milliseconds delay = 5s;
        if (result.status == "success" && result.token && !result.token->empty()) {
            const SaveResult saved = auth_.save_and_validate_token(*result.token, email);
            // A token that fails validation does not end the flow; the same activation is polled
            // again after 3 s.
            if (saved.validated) {
                log::info("Token acquired and validated");
                return SignInOutcome::Saved;
            }
            status("warn", "status_reconnecting");
            delay = 3s;
            warned = true;
        } else if (result.status == "rate_limit") {
            status("warn", "status_slow");
            delay = 4s;
            warned = true;
        } else if (result.status == "error" &&
                   result.error == std::optional<std::string>("auth_error_network")) {
            status("warn", "status_reconnecting");
            delay = 3s;
            warned = true;
        } else if (result.status == "error") {
            log::warning("Activation poll returned an error: {}", result.error.value_or(""));
            delay = 3s;
        } else if (warned) {
            // The flag lets "status_waiting" through once after a warning; without it each pending
            // answer would repeat the message.
            status("wait", "status_waiting");
            warned = false;
        }
        if (!waiter_.wait_for(delay))
            return SignInOutcome::Interrupted;
    }
}

}  // namespace quibex
