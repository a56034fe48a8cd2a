/*
 * Checks the stored token against the service, refreshes the profile file when its time stamp
 * changes, and runs the e-mail sign-in. A sign-in goes from initiate_auth, which yields an
 * activation id, through repeated poll_token calls to save_and_validate_token, which stores the
 * token and then validates it. Requests share one helper that takes the address and verification
 * setting from the configuration. Failures are turned into result values, and validate_token also
 * records its cause for last_validation() under a mutex.
 */
#include "auth/auth_app.h"

#include <iostream>

#include "common/console_debug.h"
#include "common/strings.h"
#include "config/config_store.h"
#include "http/safe_url.h"
#include "logging/log.h"
#include "platform/file_lock.h"
#include "service/service_client.h"

namespace quibex {

namespace {

constexpr const char* kTooManyAttempts = "Too many attempts. Please wait and try again.";

// Parsing with exceptions switched off gives a discarded value on bad input. It is turned into
// null here, so callers need only is_object() to rule out broken, empty and non-object bodies
// alike.
nlohmann::json parse_or_empty(const std::string& body) {
    auto json = nlohmann::json::parse(body, nullptr, false);
    return json.is_discarded() ? nlohmann::json() : json;
}

// The text form of a time stamp that may come as text or as a number; empty when absent.
std::string timestamp_text(const nlohmann::json& value) {
    // Text is taken as it stands and a number is written out, so 1700 and "1700" compare equal.
    // Other types give the empty text, which the caller treats as no stamp.
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number())
        return value.dump();
    return "";
}

// Separates "could not reach the service" from other transport errors; initiate_auth gives the two
// different texts.
bool is_network_failure(const http::TransportError& e) {
    return e.kind_name() == "ConnectionError" || e.is_timeout();
}

}  // namespace

AuthApp::AuthApp(std::shared_ptr<ConfigStore> config, std::shared_ptr<const ServiceClient> service)
    : config_(std::move(config)), service_(std::move(service)) {}

// The path is appended to upload_url as it is, so it must begin with a slash and carry its own
// query. The timeout applies to connecting and to reading separately, so a call can last longer
// than the one value. Exceptions pass through to the caller.
http::Response AuthApp::request(const std::string& method, const std::string& path,
                                std::chrono::seconds timeout,
                                const std::optional<nlohmann::json>& json) {
    RequestOptions options;
    options.connect_timeout = timeout;
    options.read_timeout = timeout;
    options.verify = config_->requests_verify();
    options.json = json;
    return service_->request(method, config_->get(key::upload_url, "") + path, options);
}

// Returns a copy made under the lock, so a validation on another thread cannot change it while the
// caller reads it.
ValidationOutcome AuthApp::last_validation() const {
    std::lock_guard lock(outcome_mutex_);
    return last_validation_;
}

// Stores the cause and passes the answer through, so that a return statement can set both in one
// step and the two cannot drift apart.
std::pair<bool, bool> AuthApp::judged(ValidationOutcome outcome, std::pair<bool, bool> answer) {
    std::lock_guard lock(outcome_mutex_);
    last_validation_ = std::move(outcome);
    return answer;
}

// The order of the tests decides the answer: no address, no reply, 5xx, no token, refusal, any
// other status but 200, then success. For example, a 503 gives {false, true} with a stored token
// and {false, false} without one, because the 5xx test comes before the token test.
std::pair<bool, bool> AuthApp::validate_token() {
    using Kind = ValidationOutcome::Kind;
    log::info("validating oauth token");
    const std::string upload_url = config_->get(key::upload_url, "");
    const std::string url =
        upload_url.empty() ? "" : http::safe_url(upload_url + "/api/auth/validate");
    auto outcome = [&url](Kind kind, std::optional<int> status = std::nullopt,
                          std::string detail = {}) {
        ValidationOutcome result;
        result.kind = kind;
        result.status = status;
        result.url = url;
        result.detail = std::move(detail);
        return result;
    };
    if (upload_url.empty())
        return judged(outcome(Kind::NoUploadUrl), {false, false});
    // A sign-in in another process may have stored a newer token since.
    config_->refresh_token();
    // Kept as a local copy because a refusal is later reported for this very token, even if
    // another one has been stored while the request was running.
    const std::string token = config_->token();
    const bool has_token = !token.empty();
    http::Response response;
    try {
        response = request("GET", "/api/auth/validate", std::chrono::seconds(30));
    } catch (const http::TransportError& e) {
        if (is_network_failure(e)) {
            log::error("Network error during validation: {}", e.what());
        } else {
            log::error("Request error during validation: {}", e.what());
        }
        return judged(outcome(Kind::Unreachable, std::nullopt, e.what()), {false, has_token});
    } catch (const std::exception& e) {
        log::error("Request error during validation: {}", e.what());
        return judged(outcome(Kind::Unreachable, std::nullopt, e.what()), {false, has_token});
    }

    if (response.status >= 500)
        return judged(outcome(Kind::ServerError, response.status), {false, has_token});
    // Without a token any status below 500 counts as a usable service, a 401 or 404 included: the
    // request only showed that something answers.
    if (!has_token)
        return judged(outcome(Kind::NoToken, response.status), {true, false});
    if (response.status == 401 || response.status == 403) {
        log::info("Token is invalid or expired, clearing token");
        // A failed save is only logged. The answer stays "refused", since that is what the service
        // said whether or not the change reached the disk.
        try {
            config_->forget_refused_token(token);
            config_->save_config();
        } catch (const std::exception& e) {
            log::warning("Failed to save config after clearing token: {}", e.what());
        }
        return judged(outcome(Kind::Refused, response.status), {true, false});
    }
    if (response.status != 200) {
        log::warning("Validation answered HTTP {} at {}", response.status, url);
        // Only a refusal means signed out: a busy service (429) or a wrong address (404) keeps
        // the token, and the service counts as not usable until it answers properly.
        return judged(outcome(Kind::Unexpected, response.status), {false, has_token});
    }
    // Recorded before the profile work, which may involve another request, so last_validation()
    // already shows the success meanwhile. Nothing below changes the answer.
    judged(outcome(Kind::Valid, response.status), {true, true});

    const auto body = parse_or_empty(response.body);
    if (body.is_object() && body.contains("profileTimeStamp")) {
        const std::string fresh = timestamp_text(body["profileTimeStamp"]);
        const std::string old = config_->get(key::profile_time_stamp, "");
        if (!fresh.empty() && fresh != old) {
            // A developer's line: a terminal user cannot act on it, and the log has it below.
            if (console_debug_enabled())
                std::cout << "DEBUG: profileTimeStamp changed! Old: '" << old << "', New: '"
                          << fresh << "'" << std::endl;
            log::info("profileTimeStamp changed from {} to {}", old, fresh);
            // The new stamp is stored only after the download has worked. With "5" stored and 6
            // received, a failed download leaves "5" in place, so the next validation sees a
            // difference again and retries.
            if (download_profiles()) {
                config_->set(key::profile_time_stamp, fresh);
                try {
                    config_->save_config();
                } catch (const std::exception& e) {
                    log::warning("Failed to save profileTimeStamp to user config: {}", e.what());
                }
            } else {
                log::warning("Skipping timestamp update because profile download failed");
            }
        }
    }
    return {true, true};
}

// Returns false on any failure and does not throw, which lets validate_token stay successful when
// only the profiles could not be fetched.
bool AuthApp::download_profiles() {
    log::info("Downloading profile configuration...");
    if (config_->get(key::upload_url, "").empty()) {
        log::warning("No upload_url configured; skipping profile download.");
        return false;
    }
    try {
        http::Response response =
            request("GET", "/api/configuration/profiles", std::chrono::seconds(30));
        if (response.status != 200) {
            log::warning("Failed to download profiles: HTTP {}", response.status);
            return false;
        }
        // The file lies beside the user configuration file. The body is written as received,
        // without being parsed, so the status test above is the only check on it.
        const auto path = config_->user_config_file().parent_path() / "profiles.xml";
        write_file_atomically(path, response.body);
        log::info("Profiles saved to {}", path.string());
        return true;
    } catch (const std::exception& e) {
        log::error("Error downloading profiles: {}", e.what());
        return false;
    }
}

InitiateResult AuthApp::initiate_auth(const std::string& email) {
    try {
        if (config_->get(key::upload_url, "").empty()) {
            // Thrown so that a missing address goes through the same handler as a transport
            // failure of the request itself.
            throw http::TransportError("InvalidURL", "Invalid URL: no upload_url configured");
        }
        http::Response response = request("POST", "/api/auth/initiate", std::chrono::seconds(30),
                                          nlohmann::json{{"Email", email}});
        if (response.status >= 400) {
            return {false, std::nullopt,
                    extract_error_message(response).value_or("Authentication Failed")};
        }
        const auto body = parse_or_empty(response.body);
        // The order matters: operator[] on a const json object requires the key to exist, and
        // get<std::string>() throws on another type. An empty id is rejected as well, because
        // poll_token could not ask for anything with it.
        if (!body.is_object() || !body.contains("activationGuid") ||
            !body["activationGuid"].is_string() ||
            body["activationGuid"].get<std::string>().empty()) {
            return {false, std::nullopt, "Invalid Response"};
        }
        return {true, body["activationGuid"].get<std::string>(), std::nullopt};
    } catch (const http::TransportError& e) {
        if (is_network_failure(e))
            return {false, std::nullopt, "auth_error_network"};
        // Here the rate limit can be recognised only by "429" in the exception's text; a 429 that
        // arrives as a response is handled by the status test above.
        const bool rate = std::string(e.what()).find("429") != std::string::npos;
        return {false, std::nullopt, rate ? kTooManyAttempts : "Authentication Failed"};
    } catch (const std::exception& e) {
        const bool rate = std::string(e.what()).find("429") != std::string::npos;
        return {false, std::nullopt, rate ? kTooManyAttempts : "Authentication Failed"};
    }
}

// One poll, with no waiting or repeating of its own; the caller acts on the status. The time limit
// is 8 seconds, against 30 for the other requests here.
PollResult AuthApp::poll_token(const std::string& activation_id) {
    try {
        http::Response response =
            request("GET", "/api/auth/token?guid=" + activation_id, std::chrono::seconds(8));
        // Must come before the general test for 400 and above, which would report it as "error"
        // and not as "rate_limit".
        if (response.status == 429)
            return {"rate_limit", std::nullopt, "Too many attempts. Cooling down..."};
        if (response.status >= 400) {
            auto message = extract_error_message(response);
            // The service reports an unfinished sign-in as an error status. A 400 whose message
            // contains "not yet completed" is therefore pending, while the same text with a 404 is
            // an error.
            if (response.status == 400 && message && icontains(*message, "not yet completed")) {
                return {"pending", std::nullopt, std::nullopt};
            }
            return {"error", std::nullopt, message.value_or("Authentication Error")};
        }
        const auto body = parse_or_empty(response.body);
        if (body.is_object() && body.contains("token")) {
            const auto& token = body["token"];
            return {"success", token.is_string() ? token.get<std::string>() : token.dump(),
                    std::nullopt};
        }
        // An answer below 400 without a token member, or with a body that is not JSON, also counts
        // as pending.
        return {"pending", std::nullopt, std::nullopt};
    } catch (const std::exception&) {
        return {"error", std::nullopt, "auth_error_network"};
    }
}

SaveResult AuthApp::save_and_validate_token(const std::string& token, const std::string& email) {
    try {
        // Stored before validating because validate_token takes the token from the configuration,
        // not from an argument. If saving fails, no validation is tried.
        config_->set_token(token);
        config_->set(key::email, email);
        config_->save_config();
    } catch (const std::exception& e) {
        log::warning("Failed saving config: {}", e.what());
        return {false, "Unable to save sign-in. Please retry."};
    }
    auto [reachable, valid] = validate_token();
    // Both parts are needed: when the service is unreachable validate_token still reports a stored
    // token as valid, giving {false, true}, which confirms nothing about the new one. In that case
    // the token stays stored.
    if (!reachable || !valid)
        return {false, "Token validation failed. Please retry."};
    // Only the length is logged, so the token itself stays out of the log.
    log::info("Token validation succeeded (length={})", token.size());
    return {true, std::nullopt};
}

// Looks for a text worth showing, from the most specific source to the least; nullopt tells the
// caller to use its own wording.
std::optional<std::string> AuthApp::extract_error_message(const http::Response& response) {
    const auto body = parse_or_empty(response.body);
    if (body.is_object()) {
        // The first member holding a string wins. With "message" set to 5 and "error" set to
        // "Expired", the number is passed over and "Expired" is returned. An object without such a
        // string falls through to the raw text.
        for (const char* member : {"message", "error", "detail"}) {
            if (body.contains(member) && body[member].is_string())
                return body[member].get<std::string>();
        }
    }
    const std::string text = trim(response.body);
    if (text.empty())
        return std::nullopt;
    if (icontains(text, "too many") && icontains(text, "attempt"))
        return kTooManyAttempts;
    // Longer bodies, such as a whole error page, are not passed on. The limit counts bytes of the
    // trimmed text: 159 are returned, 160 are not.
    if (text.size() < 160)
        return text;
    return std::nullopt;
}

}  // namespace quibex
