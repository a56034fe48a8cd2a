#pragma once

#include <nlohmann/json.hpp>

namespace quibex {

// What the sign-in window may ask of the program. The page reaches these through the web
// view's script bridge with plain JSON values; a classic window calls them directly. Each
// returns at once (network work runs on threads of its own) and may be called from any
// thread, two at a time.
class AuthOperations {
  public:
    virtual ~AuthOperations() = default;

    // The page is loaded; its viewport size, either may be missing (null).
    virtual void ready(const nlohmann::json& inner_width = nullptr,
                       const nlohmann::json& inner_height = nullptr) = 0;
    virtual void submit_email(const nlohmann::json& address) = 0;
    // Address and screen may be missing (null): the stored address and "waiting".
    virtual void resend(const nlohmann::json& address = nullptr,
                        const nlohmann::json& screen = nullptr) = 0;
    virtual void change_email() = 0;
    virtual void link_expired() = 0;
    virtual void cancel() = 0;
    virtual void close() = 0;
    virtual void confirm_signout() = 0;
    // The window was closed by its frame (or otherwise went away).
    virtual void window_closed() = 0;
};

}  // namespace quibex
