#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ui/auth/auth_operations.h"
#include "ui/auth/auth_view.h"

namespace quibex {

// What a classic sign-in or sign-out window shows at one moment: the toolkit code draws exactly
// this and nothing else, so the Qt and the Win32 window look and behave alike.
struct ClassicAuthScreen {
    struct Button {
        std::string id;  // "submit", "resend", "change", "cancel", "close", "signout"
        std::string label;
        bool primary = false;  // drawn in the accent colour; Return acts on it
        bool enabled = true;
        bool link = false;  // a lesser action, drawn as a text link rather than a button
    };
    std::string name;  // "email", "waiting", "success", "signout", "signedout"; "" before init
    std::string title;
    std::string message;
    bool address_field = false;  // the e-mail field, on screen "email" only
    std::string address;         // its text as last set by the program
    std::string address_label;
    std::string countdown;  // "Link expires in 1:45"; empty when there is none
    std::string status;     // a status line (grey), or empty
    std::string error;      // an error line (error colour), or empty
    bool expired = false;   // the link has expired: the heading, too, is in the error colour
    std::vector<Button> buttons;
    bool closed = false;  // the window must close now
};

// The classic windows' side of AuthView: it keeps what the program told the window (screen,
// texts, busy state, the link's lifetime) and turns the user's input into AuthOperations calls.
// Calls may come from any thread; `on_change` runs after each change, on the caller's thread,
// so a window posts it to its own UI thread and reads screen() there.
class ClassicAuthModel final : public AuthView {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // The fixed client size of the classic windows, in logical pixels.
    static constexpr int WIDTH = 460;
    static constexpr int HEIGHT = 380;

    explicit ClassicAuthModel(Clock clock = {});

    // The operations to drive (the AuthWindowApi), and the change callback.
    void connect(AuthOperations* operations, std::function<void()> on_change);

    // AuthView
    void call(const std::string& method, const std::vector<nlohmann::ordered_json>& args) override;
    void resize(int, int) override {}
    void center() override {}
    void destroy() override;

    ClassicAuthScreen screen() const;
    // The window's title: the product name from the page strings.
    std::string window_title() const;

    // Input from the window. `press` takes a button id; Return acts on the primary button.
    // While the link is on its way there is none: a new link would void it.
    void press(const std::string& button, const std::string& typed_address = "");
    void press_return(const std::string& typed_address = "");
    void press_escape();
    void window_closed();
    // Once a second while the link lives: refreshes the countdown, and reports the link's end.
    void tick();

    // Why an address is refused before any request, or nothing when it may be sent.
    static std::optional<std::string> address_problem_key(const std::string& address);

  private:
    // The screen as it stands; the caller holds the mutex.
    ClassicAuthScreen describe() const;
    std::string text(const std::string& key, const std::string& fallback,
                     const std::string& value = "") const;
    void changed();
    void submit(const std::string& typed);

    Clock clock_;
    AuthOperations* operations_ = nullptr;
    std::function<void()> on_change_;

    mutable std::mutex mutex_;
    std::map<std::string, std::string> strings_;
    std::string mode_;
    std::string screen_;
    std::string address_;
    bool busy_ = false;
    std::string status_;
    std::string error_;
    std::optional<std::chrono::steady_clock::time_point> link_deadline_;
    bool expired_ = false;
    bool closed_ = false;
};

}  // namespace quibex
