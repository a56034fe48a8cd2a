/*
 * Keeps the state of a classic sign-in or sign-out window and translates in both directions: named
 * calls from the program change the state, and the user's input becomes calls on the operations
 * object. Each screen is computed afresh from that state when the window asks for it. The mutex
 * guards the state but is released before the change callback or an operation runs, since either
 * may come back into the model. User input raises the busy flag, and only a later call from the
 * program lowers it.
 */
#include "ui/auth/classic_auth_model.h"

#include <algorithm>
#include <cstdio>

#include "common/strings.h"
#include "ui/auth/auth_window_constants.h"

namespace quibex {

namespace {

using ordered_json = nlohmann::ordered_json;

// A missing argument reads as empty text; one that is not a string is given as its JSON text, so
// the number 5 becomes "5".
std::string arg_text(const std::vector<ordered_json>& args, std::size_t i) {
    if (i >= args.size())
        return "";
    return args[i].is_string() ? args[i].get<std::string>() : args[i].dump();
}

// "m:ss", rounded up so that the last second shows "0:01" rather than "0:00".
std::string minutes_seconds(std::chrono::milliseconds left) {
    // Time already past counts as zero. 104001 ms becomes 105000 / 1000 = 105 seconds, shown as
    // "1:45".
    const long long seconds = (std::max<long long>(left.count(), 0) + 999) / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

}  // namespace

// Without a clock of its own the model uses steady time, so setting the system clock does not move
// the link's deadline.
ClassicAuthModel::ClassicAuthModel(Clock clock)
    : clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })) {}

// Keeps a plain pointer and takes no ownership: the operations must live as long as input can
// reach the model.
void ClassicAuthModel::connect(AuthOperations* operations, std::function<void()> on_change) {
    std::lock_guard lock(mutex_);
    operations_ = operations;
    on_change_ = std::move(on_change);
}

// Copies the callback under the lock and runs it after release; a callback that reads screen()
// would otherwise lock the same mutex twice.
void ClassicAuthModel::changed() {
    std::function<void()> notify;
    {
        std::lock_guard lock(mutex_);
        notify = on_change_;
    }
    if (notify)
        notify();
}

// Applies one named call to the state under the lock, then notifies once. A name not handled here
// returns early, with no change and no notification.
void ClassicAuthModel::call(const std::string& method, const std::vector<ordered_json>& args) {
    {
        std::lock_guard lock(mutex_);
        const auto now = clock_();
        if (method == "init") {
            const ordered_json init = args.empty() ? ordered_json::object() : args[0];
            mode_ = init.value("mode", "signin");
            address_ = init.value("email", "");
            // A second init replaces the texts as a whole; keys it does not bring fall back to the
            // built-in English.
            strings_.clear();
            if (init.contains("strings") && init["strings"].is_object()) {
                for (const auto& [key, value] : init["strings"].items())
                    if (value.is_string())
                        strings_[key] = value.get<std::string>();
            }
            screen_ = mode_ == "signout" ? "signout" : "email";
        } else if (method == "setBusy") {
            busy_ = false;
        } else if (method == "status") {
            const std::string key = arg_text(args, 1);
            // The key doubles as the fallback, so a key without a text is shown as it stands.
            status_ = text(key, key);
            error_.clear();
        } else if (method == "error") {
            const ordered_json& what = args.size() > 1 ? args[1] : ordered_json();
            // An object carries finished text, shown unchanged; anything else is looked up as a
            // key.
            if (what.is_object())
                error_ = what.value("text", "");
            else
                error_ = text(arg_text(args, 1), arg_text(args, 1));
            status_.clear();
        } else if (method == "startWaiting") {
            screen_ = "waiting";
            address_ = arg_text(args, 0);
            // A lifetime of 90 puts the deadline 90 seconds from now; if it is absent or not an
            // integer, the default of 120 applies.
            const int lifetime = args.size() > 1 && args[1].is_number_integer()
                                     ? args[1].get<int>()
                                     : static_cast<int>(auth_window::LINK_LIFETIME_S.count());
            link_deadline_ = now + std::chrono::seconds(lifetime);
            expired_ = false;
            busy_ = false;
            status_ = text("status_waiting", "Waiting for you to open the link...");
            error_.clear();
        } else if (method == "linkResent") {
            link_deadline_ = now + auth_window::LINK_LIFETIME_S;
            expired_ = false;
            busy_ = false;
            status_ = text("link_resent", "A new link is on its way.");
            error_.clear();
        } else if (method == "setEmail") {
            address_ = arg_text(args, 0);
        } else if (method == "show") {
            screen_ = arg_text(args, 0);
            busy_ = false;
            status_.clear();
            error_.clear();
            // Without a deadline there is no countdown, and tick() has nothing to expire.
            link_deadline_.reset();
        } else {
            return;  // nothing this window shows
        }
    }
    changed();
}

// Closes nothing itself: it sets a flag that the window finds in its next screen().
void ClassicAuthModel::destroy() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed();
}

// Looks up a page text; a missing or empty entry gives the fallback. Only the first "{}" is
// replaced, by `value`, or removed when that is empty. The caller holds the mutex.
std::string ClassicAuthModel::text(const std::string& key, const std::string& fallback,
                                   const std::string& value) const {
    auto it = strings_.find(key);
    std::string out = it != strings_.end() && !it->second.empty() ? it->second : fallback;
    if (const auto at = out.find("{}"); at != std::string::npos)
        out.replace(at, 2, value);
    return out;
}

std::string ClassicAuthModel::window_title() const {
    std::lock_guard lock(mutex_);
    // The title follows the mode, not the screen, so it stays the same from the first screen to
    // the last.
    const std::string brand = text("brand", "Vorsel Quibex");
    if (mode_ == "signout")
        return brand + " - " + text("signout_title", "Sign out");
    return brand + " - " + text("title", "Sign in");
}

ClassicAuthScreen ClassicAuthModel::screen() const {
    std::lock_guard lock(mutex_);
    return describe();
}

// Builds the screen from the fields and changes nothing. A screen name without a branch here gets
// no title and no buttons, so press() finds nothing to act on; that is also the state before init.
ClassicAuthScreen ClassicAuthModel::describe() const {
    ClassicAuthScreen s;
    s.name = screen_;
    s.closed = closed_;
    s.address = address_;
    s.status = status_;
    s.error = error_;
    using Button = ClassicAuthScreen::Button;
    if (screen_ == "email") {
        s.title = text("title", "Sign in");
        s.message = text("subtitle",
                         "Enter your e-mail address. We will send you a link to "
                         "activate this device.");
        s.address_field = true;
        s.address_label = text("email_label", "E-mail address");
        // The values are id, label, primary, enabled, link, in that order. Cancel stays enabled
        // while busy, so a request under way can still be given up.
        s.buttons = {
            Button{"submit",
                   busy_ ? text("sending", "Sending...") : text("submit", "Send activation link"),
                   true, !busy_},
            Button{"cancel", text("cancel", "Cancel"), false, true}};
    } else if (screen_ == "waiting") {
        // An expired link is a state of its own: its heading, the error colour, and a new link
        // as the primary button. While the link lives, a new one is a lesser choice, as on
        // the web page.
        s.expired = expired_;
        if (expired_) {
            s.title = text("expired_title", "Your link has expired");
            s.message =
                text("expired_message", "Send a new link to {} to finish signing in.", address_);
        } else {
            s.title = text("waiting_title", "Check your inbox");
            s.message =
                text("waiting_message",
                     "We sent an activation link to {}. Open it to finish signing in.", address_);
        }
        // Computed from the clock at each reading, so a redraw is enough to move the countdown on.
        if (link_deadline_ && !expired_) {
            s.countdown =
                text("expires_countdown", "Link expires in {}",
                     minutes_seconds(std::chrono::duration_cast<std::chrono::milliseconds>(
                         *link_deadline_ - clock_())));
        }
        s.buttons = {
            Button{"resend",
                   busy_ ? text("sending", "Sending...") : text("resend", "Send a new link"),
                   expired_, !busy_},
            Button{"change", text("change_email", "Use another address"), false, !busy_, true},
            Button{"cancel", text("cancel", "Cancel"), false, true}};
    } else if (screen_ == "success") {
        s.title = text("success_title", "You are signed in");
        s.message = text("success_message", "This device can now upload your documents.");
        if (!address_.empty())
            s.message = text("signed_in_as", "Signed in as {}", address_) + "\n\n" + s.message;
        s.buttons = {Button{"close", text("done", "Done"), true, true}};
    } else if (screen_ == "signout") {
        s.title = text("signout_title", "Sign out");
        s.message = text("signout_message", "Sign this device out of the upload service?");
        if (!address_.empty())
            s.message += "\n\n" + text("signed_in_as", "Signed in as {}", address_);
        s.buttons = {Button{"signout",
                            busy_ ? text("signing_out", "Signing out...")
                                  : text("signout_button", "Sign out"),
                            true, !busy_},
                     Button{"cancel", text("cancel", "Cancel"), false, true}};
    } else if (screen_ == "signedout") {
        s.title = text("signedout_title", "You are signed out");
        s.message = text("signedout_message", "This device no longer uploads documents.");
        s.buttons = {Button{"close", text("close", "Close"), true, true}};
    }
    return s;
}

std::optional<std::string> ClassicAuthModel::address_problem_key(const std::string& address) {
    const std::string a = trim(address);
    if (a.empty())
        return "email_required";
    const auto at = a.find('@');
    // The npos test stands first, so `at + 1` is reached only with a real position. The limit of
    // 254 counts bytes.
    const bool malformed = at == std::string::npos || at == 0 ||
                           a.find('@', at + 1) != std::string::npos || a.size() > 254 ||
                           a.find_first_of(" \t\r\n,;<>\"") != std::string::npos;
    if (malformed)
        return "email_invalid";
    const std::string domain = a.substr(at + 1);
    const auto dot = domain.find('.');
    // For "a@" the domain is empty and has no dot, so the test ends before back(), which needs at
    // least one character.
    if (dot == std::string::npos || dot == 0 || domain.back() == '.' ||
        domain.find("..") != std::string::npos)
        return "email_invalid";
    return std::nullopt;
}

// Checks the typed address, shows either the problem or the busy state, and only then starts the
// request.
void ClassicAuthModel::submit(const std::string& typed) {
    {
        std::lock_guard lock(mutex_);
        // Does the work of the enabled check in press(), which "submit" bypasses: a second Return
        // during a request is dropped here.
        if (busy_ || screen_ != "email")
            return;
        // Kept even when refused, so the screen still carries what the user typed.
        address_ = trim(typed);
        if (const auto problem = address_problem_key(typed)) {
            error_ = *problem == "email_required"
                         ? text("email_required", "Enter your e-mail address.")
                         : text("email_invalid", "Enter a valid e-mail address.");
            status_.clear();
        } else {
            busy_ = true;
            error_.clear();
            status_.clear();
        }
    }
    changed();
    std::string address;
    {
        std::lock_guard lock(mutex_);
        // Not busy means the address was refused above, or a call lowered the flag during the
        // notification; either way nothing is sent.
        if (!busy_)
            return;
        address = address_;
    }
    // Runs without the mutex, because the operation may answer through call() on this same thread.
    if (operations_)
        operations_->submit_email(address);
}

// Updates the state first, notifies the window, and calls the operation last, outside the lock.
// Ids other than "submit" must belong to an enabled button of the current screen.
void ClassicAuthModel::press(const std::string& button, const std::string& typed_address) {
    if (button == "submit") {
        submit(typed_address);
        return;
    }
    std::string address;
    {
        // The lock is already held below, hence describe() and not screen(), which would lock
        // again.
        std::lock_guard lock(mutex_);
        // A button only acts while it is shown and enabled.
        const ClassicAuthScreen now = describe();
        const auto found = std::find_if(now.buttons.begin(), now.buttons.end(),
                                        [&](const auto& b) { return b.id == button; });
        if (found == now.buttons.end() || !found->enabled)
            return;
        address = address_;
        // Raised under the same lock as the check, so of two quick presses the second finds the
        // button disabled.
        if (button == "resend" || button == "signout") {
            busy_ = true;
            error_.clear();
        } else if (button == "change") {
            // The window returns to the address screen at once, without waiting for the program;
            // address_ is kept and offered again.
            screen_ = "email";
            link_deadline_.reset();
            status_.clear();
            error_.clear();
        }
    }
    changed();
    if (operations_ == nullptr)
        return;
    if (button == "resend")
        operations_->resend(address, "waiting");
    else if (button == "change")
        operations_->change_email();
    else if (button == "signout")
        operations_->confirm_signout();
    else if (button == "cancel")
        operations_->cancel();
    else if (button == "close")
        operations_->close();
}

// Works on a copy of the screen; press() checks the button again, since the state may have changed
// in between.
void ClassicAuthModel::press_return(const std::string& typed_address) {
    // While the link waits there is no primary button (a new link would void the one on its
    // way); once it has expired, "Send a new link" is primary and Return sends one.
    const ClassicAuthScreen now = screen();
    for (const auto& b : now.buttons) {
        if (b.primary) {
            press(b.id, typed_address);
            return;
        }
    }
}

void ClassicAuthModel::press_escape() {
    // After success the window only closes: cancelling would turn a completed sign-in or
    // sign-out into a cancelled one for the tray.
    const std::string name = screen().name;
    // Where the screen has no cancel button, as before init, press() ignores the key.
    press(name == "success" || name == "signedout" ? "close" : "cancel");
}

void ClassicAuthModel::window_closed() {
    if (operations_)
        operations_->window_closed();
}

// Does nothing off the waiting screen or once expired, so link_expired() is reported once per
// deadline; startWaiting or linkResent arms it again.
void ClassicAuthModel::tick() {
    bool expired_now = false;
    {
        std::lock_guard lock(mutex_);
        if (screen_ != "waiting" || !link_deadline_ || expired_)
            return;
        if (clock_() >= *link_deadline_) {
            expired_ = true;
            expired_now = true;
            status_.clear();
            error_ = text("expired", "The link has expired. Request a new one.");
        }
    }
    // Notifies even when nothing expired, since that is what redraws the countdown. On expiry the
    // window is told before the program is.
    changed();
    if (expired_now && operations_)
        operations_->link_expired();
}

}  // namespace quibex
