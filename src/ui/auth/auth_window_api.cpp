/*
 * Runs sign-in and sign-out behind a window: the slow operations go to spawned threads, and
 * results return through send() to the attached view. A sign-in asks for a link in
 * start_activation, then stays on the same thread in poll() until a token is saved and validated
 * or the attempt ends. The counter generation_ tells which attempt is current: cancelling, expiry,
 * a new link or success raises it, and a thread with an older number stops at its next alive()
 * check. The exit code starts as cancelled and becomes EXIT_OK only after a validated sign-in or a
 * finished sign-out.
 */
#include "ui/auth/auth_window_api.h"

#include <iostream>

#include "auth/session_manager.h"
#include "common/strings.h"
#include "config/config_store.h"
#include "logging/log.h"
#include "platform/platform_factory.h"
#include "service/service_client.h"
#include "ui/auth/auth_window_constants.h"
#include "ui/auth/page_strings.h"
#include "ui/auth/window_size_correction.h"

namespace quibex {

using namespace auth_window;
using ojson = nlohmann::ordered_json;

namespace {

// The flag stays false, so it cannot cut a wait short; stopping early relies on wait_watching,
// which checks the generation between slices.
std::shared_ptr<Waiter> real_waiter() {
    static const std::atomic<bool> never{false};
    return std::make_shared<InterruptibleWaiter>(never);
}

// The page hands over whatever its fields hold; the operations work on trimmed text.
std::string text_of(const nlohmann::json& value) {
    // Null is caught first because dump() would turn it into the text "null". Strings avoid dump()
    // too, since it would add quotes; a number such as 42 becomes "42".
    if (value.is_null())
        return "";
    return trim(value.is_string() ? value.get<std::string>() : value.dump());
}

}  // namespace

// Later initialisers use config_ and service_, as options.config is already moved from, so the
// class must declare those two before auth_, and config_ before service_. A stream given in
// options.out is held by reference and must outlive this object.
AuthWindowApi::AuthWindowApi(Options options)
    : mode_(std::move(options.mode)),
      config_(std::move(options.config)),
      service_(options.service ? std::move(options.service) : make_service_client(config_)),
      waiter_(options.waiter ? std::move(options.waiter) : real_waiter()),
      spawn_(options.spawn ? std::move(options.spawn) : detached_threads()),
      out_(options.out ? *options.out : std::cout),
      platform_(options.platform.empty() ? PlatformFactory::get_platform_name()
                                         : std::move(options.platform)),
      auth_(config_, service_),
      requested_width_(options.requested_width),
      requested_height_(options.requested_height),
      exit_code_(EXIT_CANCELLED) {}

AuthWindowApi::~AuthWindowApi() = default;

// Stores the pointer without taking ownership. With nullptr, send() and destroy_window() do
// nothing; a thread that loaded the old pointer may still be inside a call on it.
void AuthWindowApi::attach(AuthView* view) {
    view_.store(view);
}

// Both numbers are read under one lock, so that a correction in ready() cannot yield a new width
// with an old height.
std::pair<int, int> AuthWindowApi::requested_size() const {
    std::lock_guard lock(size_mutex_);
    return {requested_width_, requested_height_};
}

// Makes the running attempt stale and returns the number for the next one: a poll started with 3
// ends at its next check once this has returned 4.
long AuthWindowApi::next_generation() {
    std::lock_guard lock(generation_mutex_);
    return ++generation_;
}

// Waits in slices of at most WAIT_SLICE, so that a cancel is noticed after about one slice rather
// than after the whole delay. False means the attempt is over and the caller must stop.
bool AuthWindowApi::wait_watching(long generation, std::chrono::milliseconds duration) {
    const auto deadline = waiter_->now() + duration;
    for (auto now = waiter_->now(); now < deadline; now = waiter_->now()) {
        if (!alive(generation))
            return false;
        // The cast drops fractions: 0.4 ms left becomes 0, which is raised to 1 ms so that the
        // loop does not spin on empty waits.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        waiter_->wait_for(
            std::min<std::chrono::milliseconds>(left.count() > 0 ? left : 1ms, WAIT_SLICE));
    }
    return alive(generation);
}

void AuthWindowApi::send(const std::string& method, std::vector<ojson> args) {
    // Loaded once, so that the null test and the call use the same pointer even if attach() runs
    // in between.
    AuthView* view = view_.load();
    if (!view)
        return;
    // A page that cannot take a message must not end the poll or the sign-out that sent it.
    try {
        view->call(method, args);
    } catch (const std::exception& e) {
        log::debug("Page call {} failed: {}", method, e.what());
    }
}

std::string AuthWindowApi::stored_email() const {
    return config_->get(key::email, "");
}

void AuthWindowApi::ready(const nlohmann::json& inner_width, const nlohmann::json& inner_height) {
    loaded_ = true;
    send("init", {ojson{{"mode", mode_},
                        {"email", stored_email()},
                        {"strings", page_strings(*config_)},
                        {"platform", platform_}}});
    AuthView* view = view_.load();
    if (!view)
        return;
    try {
        std::optional<std::pair<int, int>> size;
        {
            // The corrected size is stored, so a further ready() starts from it. The lock ends
            // before resize(), so a view that asks for requested_size() in there is not blocked.
            std::lock_guard lock(size_mutex_);
            size = corrected_window_size({requested_width_, requested_height_}, inner_width,
                                         inner_height);
            if (size)
                std::tie(requested_width_, requested_height_) = *size;
        }
        if (size)
            view->resize(size->first, size->second);
    } catch (const std::exception& e) {
        log::debug("Window size correction skipped: {}", e.what());
    }
    // Kept in a try of its own, so that a failed resize still leaves the window centred.
    try {
        view->center();
    } catch (const std::exception& e) {
        log::debug("Window centring skipped: {}", e.what());
    }
}

void AuthWindowApi::submit_email(const nlohmann::json& address) {
    // The captured pointer keeps this object alive until the thread is done. It needs an object
    // already owned by a shared_ptr; otherwise shared_from_this() throws. The text is copied out
    // before the thread starts because `address` is only a reference.
    auto self = shared_from_this();
    spawn_("auth-initiate",
           [self, text = text_of(address)] { self->start_activation(text, "email"); });
}

void AuthWindowApi::resend(const nlohmann::json& address, const nlohmann::json& screen) {
    // Only null falls back to the stored address; an empty string from the page is passed on as
    // empty.
    const std::string text = address.is_null() ? trim(stored_email()) : text_of(address);
    const std::string on = screen.is_null() ? "waiting" : text_of(screen);
    auto self = shared_from_this();
    spawn_("auth-resend", [self, text, on] { self->start_activation(text, on); });
}

// Ends the poll for the old address but leaves the window open for another one.
void AuthWindowApi::change_email() {
    next_generation();
}

void AuthWindowApi::link_expired() {
    next_generation();
    log::info("Activation link expired before it was used");
}

void AuthWindowApi::cancel() {
    next_generation();
    exit_code_ = EXIT_CANCELLED;
    destroy_window();
}

// Unlike cancel(), this leaves the exit code alone, so closing the window after a success still
// reports EXIT_OK.
void AuthWindowApi::close() {
    next_generation();
    destroy_window();
}

void AuthWindowApi::window_closed() {
    next_generation();
}

void AuthWindowApi::confirm_signout() {
    auto self = shared_from_this();
    spawn_("signout", [self] { self->sign_out(); });
}

void AuthWindowApi::destroy_window() {
    if (AuthView* view = view_.load()) {
        try {
            view->destroy();
        } catch (...) {
            // The window is going away anyway.
        }
    }
}

void AuthWindowApi::start_activation(const std::string& address, const std::string& screen) {
    // The link already in the inbox stays good until a new one has been sent: its poll goes
    // on while the new link is asked for, and after a refusal ("Too many attempts").
    long before = 0;
    {
        std::lock_guard lock(generation_mutex_);
        before = generation_;
    }
    const InitiateResult started = auth_.initiate_auth(address);
    if (!alive(before))
        return;  // cancelled, closed or expired meanwhile
    if (!started.success) {
        log::info("Sign-in initiation failed: {}", started.error.value_or(""));
        send("setBusy", {screen, false});
        // The waiting screen gets a status line only, since its earlier link is still being
        // polled. Other screens show a known text by key or else the service's own words; that
        // last branch reads started.error, so error_key_for must return a key when there is no
        // error text.
        if (screen == "waiting") {
            send("status", {"warn", "status_resend_failed"});
        } else if (const auto key = SignInFlow::error_key_for(started.error)) {
            send("error", {screen, *key});
        } else {
            send("error", {screen, ojson{{"text", *started.error}}});
        }
        return;
    }
    log::info("Activation link requested");
    // Raised only now that the new link exists: this ends the poll of the previous link and gives
    // this thread the number it polls under.
    const long generation = next_generation();
    if (screen == "email")
        send("startWaiting", {address, LINK_LIFETIME_S.count()});
    else
        send("linkResent");
    poll(generation, started.activation_id.value_or(""), address);
}

void AuthWindowApi::poll(long generation, const std::string& activation_id,
                         const std::string& address) {
    // Taken before the first wait, so the limit below covers the link's whole lifetime. The extra
    // 5 s let the page's own countdown report first; the limit matters when that report never
    // comes.
    const auto start = waiter_->now();
    // True while a warning stands on the page, so that the waiting text is sent once on recovery
    // and not after every poll.
    bool warned = false;
    if (!wait_watching(generation, POLL_INITIAL_S))
        return;
    while (alive(generation)) {
        // The page counts the link down itself and reports its end through link_expired.
        if (waiter_->now() - start > LINK_LIFETIME_S + 5s)
            return;
        const PollResult result = auth_.poll_token(activation_id);
        // The request may have taken a while; a token that arrives after a cancel is dropped
        // before it is saved.
        if (!alive(generation))
            return;
        std::chrono::milliseconds delay = POLL_NORMAL_S;
        if (result.status == "success" && result.token && !result.token->empty()) {
            const SaveResult saved = auth_.save_and_validate_token(*result.token, address);
            bool signed_in = false;
            if (saved.validated) {
                // Checked and ended in one step, so that a cancel in between cannot be
                // overtaken by the success it meant to stop.
                std::lock_guard lock(generation_mutex_);
                if (generation_ == generation) {
                    ++generation_;
                    signed_in = true;
                }
            }
            if (signed_in) {
                // Set before anything is announced, so that whoever closes the window on seeing
                // the success finds EXIT_OK.
                exit_code_ = EXIT_OK;
                log::info("Token acquired and validated");
                // std::endl flushes, so a process reading this stream gets the line at once.
                out_ << "TOKEN-SAVED" << std::endl;
                send("setEmail", {address});
                send("show", {"success"});
                return;
            }
            // Not signed in means either that the attempt was ended meanwhile or that validation
            // failed; only the latter is shown and polled again.
            if (!alive(generation))
                return;
            send("status", {"warn", "status_reconnecting"});
            delay = POLL_ERROR_S;
            warned = true;
        } else if (result.status == "rate_limit") {
            send("status", {"warn", "status_slow"});
            delay = POLL_RATE_LIMIT_S;
            warned = true;
        } else if (result.status == "error" && result.error &&
                   *result.error == "auth_error_network") {
            send("status", {"warn", "status_reconnecting"});
            delay = POLL_ERROR_S;
            warned = true;
        } else if (result.status == "error") {
            // Other errors go to the log alone: the page keeps its present text, and `warned`
            // stays as it was.
            log::warning("Activation poll returned an error: {}", result.error.value_or(""));
            delay = POLL_ERROR_S;
        } else if (warned) {
            send("status", {"wait", "status_waiting"});
            warned = false;
        }
        if (!wait_watching(generation, delay))
            return;
    }
}

void AuthWindowApi::sign_out() {
    bool deactivated = false;
    SessionManager session(config_, service_, out_);
    try {
        // If this throws, `deactivated` stays false and last_status() alone decides below whether
        // the sign-out can go on.
        deactivated = session.deactivate_session();
    } catch (const std::exception& e) {
        log::error("Session deactivation failed: {}", e.what());
    }
    // Shows the error and enables the screen again for another try; the exit code is not touched.
    auto failed = [this] {
        send("error", {"signout", "err_signout"});
        send("setBusy", {"signout", false});
    };
    // The service no longer knows the token: the session is over already, and only the copy
    // kept here is left to remove (as the terminal's sign-out does).
    const bool already_ended = !deactivated && session.last_status() == 401;
    if (already_ended)
        log::info("The session had already ended on the service; removing the token here");
    if (!deactivated && !already_ended) {
        failed();
        return;
    }
    // The token is removed only once the session is over on the service, because another try after
    // a failure still needs it. If saving fails, the sign-out counts as failed.
    try {
        config_->set_token("");
        config_->save_config();
    } catch (const std::exception& e) {
        log::error("Clearing token failed: {}", e.what());
        failed();
        return;
    }
    log::info("Sign-out complete");
    exit_code_ = EXIT_OK;
    send("show", {"signedout"});
}

}  // namespace quibex
