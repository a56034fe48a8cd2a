/*
 * Runs sign-in and sign-out as straight sequences on the terminal. Sign-in checks the address,
 * requests an activation link, then polls until the token is saved, the time runs out or the user
 * interrupts. Sign-out ends the session on the service first and removes the local token after
 * that. Both take their store from the command line and look up translated texts with English or
 * key fallbacks.
 */
#include "app/terminal_auth.h"

#include <regex>

#include "app/mode_support.h"
#include "auth/auth_app.h"
#include "auth/session_manager.h"
#include "auth/sign_in_flow.h"
#include "common/strings.h"
#include "config/config_store.h"
#include "config/store_texts.h"
#include "logging/log.h"
#include "service/service_client.h"

namespace quibex {

namespace {

// Fills the first "{}" or "{0}" placeholder of a translated text.
std::string fill(std::string text, const std::string& value) {
    // "{}" is tried before "{0}", and one placeholder at most is replaced; a text with neither
    // comes back unchanged.
    for (const char* placeholder : {"{}", "{0}"}) {
        if (auto pos = text.find(placeholder); pos != std::string::npos) {
            return text.replace(pos, std::string(placeholder).size(), value);
        }
    }
    return text;
}

}  // namespace

bool is_plausible_email(const std::string& address) {
    static const std::regex pattern(R"([^@\s]+@[^@\s.]+(\.[^@\s.]+)+)");
    return std::regex_match(address, pattern);
}

int run_terminal_sign_in(const CommandLine& cl, std::ostream& out, std::ostream& err) {
    const std::string email = trim(cl.email.value_or(""));
    // A value starting with "--" is treated as an option standing where the address belongs, as in
    // "--sign-in --config", and gets the usage line.
    if (email.empty() || starts_with(email, "--")) {
        err << "Usage: vorsel-quibex --sign-in <e-mail address> [--config <path>]\n";
        return 2;
    }
    if (!is_plausible_email(email)) {
        err << "'" << email << "' is not a valid e-mail address.\n";
        return 2;
    }

    auto store = open_mode_store(cl);
    const auto texts = open_texts(*store);
    // Installed before the link is requested, so that Ctrl-C during the wait can reach the waiter
    // through the flag and end as Interrupted.
    install_interrupt_handlers();
    AuthApp auth(store, make_service_client(store));
    InterruptibleWaiter waiter(interrupt_flag());
    SignInFlow flow(auth, waiter);
    auto page_text = [&](const std::string& key) { return texts->translate("authui_" + key, key); };

    out << "Requesting an activation link for " << email << "..." << std::endl;
    const InitiateResult started = flow.start(email);
    if (!started.success) {
        log::info("Sign-in initiation failed: {}", started.error.value_or(""));
        // An error with no matching page text is shown as the service client reported it.
        const auto key = SignInFlow::error_key_for(started.error);
        err << (key ? page_text(*key) : started.error.value_or("")) << std::endl;
        return 2;
    }
    log::info("Activation link requested");
    out << fill(texts->translate("authui_waiting_message", "We sent an activation link to {}."),
                email)
        << "\n"
        << "Waiting for the activation (up to 2 minutes; Ctrl-C cancels)..." << std::endl;

    // Needs activation_id to be set whenever success is true. The callback prints each progress
    // key as its translated text.
    const SignInOutcome outcome = flow.poll(
        *started.activation_id, email,
        [&](const std::string&, const std::string& key) { out << page_text(key) << std::endl; });
    switch (outcome) {
        case SignInOutcome::Saved:
            // This line is the same in every language, unlike the translated one after it.
            out << "TOKEN-SAVED" << std::endl;
            out << fill(texts->translate("auth_logged_in", "Signed in as {}"), email) << std::endl;
            return 0;
        case SignInOutcome::TimedOut:
            err << "The activation link was not opened in time. Run --sign-in again for a new link."
                << std::endl;
            return 2;
        case SignInOutcome::Interrupted:
            err << "Sign-in cancelled." << std::endl;
            return 2;
    }
    return 2;
}

int run_terminal_sign_out(const CommandLine& cl, std::ostream& out, std::ostream& err) {
    auto store = open_mode_store(cl);
    const auto texts = open_texts(*store);
    // Without a token there is no session to end, so this counts as success and the service is not
    // asked.
    if (store->token().empty()) {
        out << "Nobody is signed in on this device." << std::endl;
        return 0;
    }
    SessionManager session(store, make_service_client(store), out);
    bool deactivated = false;
    try {
        deactivated = session.deactivate_session();
    } catch (const std::exception& e) {
        log::error("Session deactivation failed: {}", e.what());
    }
    // The service no longer knows the token: the session is over already, only the local
    // copy remains to be removed.
    const bool already_ended = !deactivated && session.last_status() == 401;
    // Any failure other than 401 keeps the token: after a 500, for example, the user stays signed
    // in and can run the sign-out again.
    if (!deactivated && !already_ended) {
        err << texts->translate("authui_err_signout", "Signing out failed.")
            << " You are still signed in on this device." << std::endl;
        return 2;
    }
    // Comes after the service's answer, since a token cleared earlier would be missing for a
    // retry. If saving fails the status is 2, although the session is over.
    try {
        store->set_token("");
        store->save_config();
    } catch (const std::exception& e) {
        log::error("Clearing token failed: {}", e.what());
        err << "The session ended, but the stored token could not be removed: " << e.what()
            << std::endl;
        return 2;
    }
    log::info("Sign-out complete");
    if (already_ended)
        out << "The session had already ended on the service; the token was removed here."
            << std::endl;
    out << texts->translate("authui_signedout_title", "You are signed out") << std::endl;
    return 0;
}

}  // namespace quibex
