#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "auth/auth_app.h"

namespace quibex {

// Waits on a monotonic clock and can be interrupted. Tests hand in one that only advances a
// virtual clock.
class Waiter {
  public:
    virtual ~Waiter() = default;
    virtual std::chrono::steady_clock::time_point now() const = 0;
    // False when the wait was interrupted.
    virtual bool wait_for(std::chrono::milliseconds duration) = 0;
};

// Real time, checking `interrupted` every 0.2 s.
class InterruptibleWaiter final : public Waiter {
  public:
    explicit InterruptibleWaiter(const std::atomic<bool>& interrupted)
        : interrupted_(interrupted) {}
    std::chrono::steady_clock::time_point now() const override {
        return std::chrono::steady_clock::now();
    }
    bool wait_for(std::chrono::milliseconds duration) override;

  private:
    const std::atomic<bool>& interrupted_;
};

enum class SignInOutcome { Saved, TimedOut, Interrupted };

// The sign-in activation: ask for a link, then poll until the token arrives, with the delays
// of the sign-in window (0.5 s first, 5 s while pending, 3 s after an error or a failed
// validation, 4 s after a rate limit) and a limit of 125 s.
class SignInFlow {
  public:
    static constexpr std::chrono::seconds kLinkLifetime{120};

    // Status changes for the user: kind "warn" or "wait" and a page string key such as
    // "status_reconnecting".
    using StatusSink = std::function<void(const std::string& kind, const std::string& key)>;

    SignInFlow(AuthApp& auth, Waiter& waiter) : auth_(auth), waiter_(waiter) {}

    InitiateResult start(const std::string& email) { return auth_.initiate_auth(email); }
    SignInOutcome poll(const std::string& activation_id, const std::string& email,
                       const StatusSink& status);

    // The page string key for a failed start, or nothing when the service's own text applies.
    static std::optional<std::string> error_key_for(const std::optional<std::string>& error);

  private:
    AuthApp& auth_;
    Waiter& waiter_;
};

}  // namespace quibex
