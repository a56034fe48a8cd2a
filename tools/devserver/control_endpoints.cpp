/*
 * Serves the JSON control calls under /__control/ through which a test sets up and inspects the
 * shared Service. Each route is registered behind guarded(), which checks the caller and turns
 * input exceptions into answers. The POST handlers start with object_body() and return at once
 * when it gives nothing, because the error answer is already written by then. They read their
 * fields before changing the service, so a field of the wrong type changes nothing.
 */
#include <stdexcept>

#include "endpoints.h"
#include "router.h"
#include "script_entry.h"
#include "service.h"

namespace quibex::devserver {

namespace {

bool is_loopback(const std::string& address) {
    return address.rfind("127.", 0) == 0 || address == "::1" ||
           address.rfind("::ffff:127.", 0) == 0;
}

// The body as a JSON object, or none after answering 400.
std::optional<nlohmann::json> object_body(Exchange& ex) {
    auto body = json_body(ex);
    // Bad JSON arrives as a discarded value, which is no object either, so it is refused here
    // along with arrays and plain values. An empty body arrives as {} and passes.
    if (!body.is_object()) {
        reply_message(ex.res, 400, "the body must be a JSON object");
        return std::nullopt;
    }
    return body;
}

// A missing key and an explicit null both count as absent; any other type throws, which guarded()
// answers with 400.
std::optional<std::string> optional_string(const nlohmann::json& body, const std::string& key) {
    if (!body.contains(key) || body[key].is_null())
        return std::nullopt;
    if (!body[key].is_string())
        throw std::invalid_argument("\"" + key + "\" must be a string");
    return body[key].get<std::string>();
}

void script(Service& service, Exchange& ex) {
    const auto body = object_body(ex);
    if (!body)
        return;
    // A missing name becomes empty text, which the name table lacks, and a value that is not a
    // string throws a JSON exception; both end in a 400.
    const auto endpoint = endpoint_from_name(body->value("endpoint", ""));
    if (!endpoint) {
        reply_message(ex.res, 400,
                      "\"endpoint\" must be one of upload, validate, profiles, initiate, token, "
                      "deactivate, manifest, installer");
        return;
    }
    if (!body->contains("responses") || !(*body)["responses"].is_array()) {
        reply_message(ex.res, 400, "\"responses\" must be an array");
        return;
    }
    // All entries are parsed before any is queued, so an exception at the third does not leave the
    // first two behind in the queue.
    std::vector<ScriptEntry> entries;
    for (const auto& item : (*body)["responses"])
        entries.push_back(parse_script_entry(item));
    const auto pending = service.scripts.append(*endpoint, std::move(entries));
    reply_json(ex.res, 200, {{"endpoint", endpoint_name(*endpoint)}, {"pending", pending}});
}

void reject(Service& service, Exchange& ex) {
    const auto body = object_body(ex);
    if (!body)
        return;
    const auto pattern = optional_string(*body, "pattern");
    if (!pattern || pattern->empty()) {
        reply_message(ex.res, 400, "\"pattern\" is required");
        return;
    }
    RejectRule rule{*pattern, optional_string(*body, "error")};
    // The answer is built first because the rule is moved into the list below.
    nlohmann::json answer{{"pattern", rule.pattern}};
    if (rule.error)
        answer["error"] = *rule.error;
    service.rejections.add(std::move(rule));
    reply_json(ex.res, 200, answer);
}

void tokens(Service& service, Exchange& ex) {
    const auto body = object_body(ex);
    if (!body)
        return;
    const auto email = optional_string(*body, "email").value_or("test@example.invalid");
    auto token = optional_string(*body, "token");
    // Only a token chosen by the caller needs this check; without one, issue() supplies the text.
    if (token && !is_valid_token_text(*token)) {
        reply_message(ex.res, 400, "\"token\" must be printable ASCII without spaces");
        return;
    }
    if (token) {
        service.tokens.add(*token, email);
    } else {
        token = service.tokens.issue(email);
    }
    reply_json(ex.res, 200, {{"token", *token}, {"email", email}});
}

void profile(Service& service, Exchange& ex) {
    const auto body = object_body(ex);
    if (!body)
        return;
    std::optional<nlohmann::json> timestamp;
    if (body->contains("timestamp")) {
        timestamp = (*body)["timestamp"];
        // An explicit null is refused here, while a null "content" merely leaves the content as it
        // is.
        if (!timestamp->is_string() && !timestamp->is_number()) {
            reply_message(ex.res, 400, "\"timestamp\" must be a string or a number");
            return;
        }
    }
    service.profile.set(timestamp, optional_string(*body, "content"));
    // The answer shows the settings now in force, so an empty body changes nothing and works as a
    // query.
    reply_json(
        ex.res, 200,
        {{"timestamp", service.profile.timestamp()}, {"content", service.profile.content()}});
}

void approve(Service& service, Exchange& ex) {
    const auto body = object_body(ex);
    if (!body)
        return;
    // A missing guid is looked up as empty text rather than refused with a 400.
    const auto activation =
        service.activations.confirm(optional_string(*body, "guid").value_or(""));
    if (!activation) {
        reply_message(ex.res, 404, "unknown activation");
        return;
    }
    reply_json(ex.res, 200, to_json(*activation));
}

void reset(Service& service, Exchange& ex) {
    const auto body = object_body(ex);
    if (!body)
        return;
    // This is read before anything is cleared: a value that is not a boolean throws here and
    // leaves all state in place.
    const auto tokens_too = body->value("tokens", false);
    service.scripts.clear();
    service.rejections.clear();
    service.received.clear();
    service.requests.clear();
    if (tokens_too)
        service.tokens.clear();
    reply_json(ex.res, 200, {{"reset", true}, {"tokens", tokens_too}});
}

// Control calls come from the test on this machine only; anything else is refused, and
// malformed input is a 400 naming the problem rather than a 500.
Handler guarded(Service& service, void (*work)(Service&, Exchange&)) {
    // The handler keeps a reference to the service, which must therefore outlive the router's
    // handlers.
    return [&service, work](Exchange& ex) {
        if (!is_loopback(ex.req.remote_addr)) {
            reply_message(ex.res, 403, "the control API answers loopback clients only");
            return;
        }
        try {
            work(service, ex);
        } catch (const std::invalid_argument& error) {
            reply_message(ex.res, 400, error.what());
        } catch (const nlohmann::json::exception& error) {
            reply_message(ex.res, 400, error.what());
        }
    };
}

}  // namespace

void add_control_endpoints(Router& router, Service& service) {
    router.post("/__control/script", guarded(service, script));
    router.post("/__control/reject", guarded(service, reject));
    // A lambda without captures converts to the plain function pointer that guarded() takes.
    router.get("/__control/received", guarded(service, [](Service& s, Exchange& ex) {
                   reply_json(ex.res, 200, s.received.to_json());
               }));
    router.get("/__control/requests", guarded(service, [](Service& s, Exchange& ex) {
                   reply_json(ex.res, 200, s.requests.to_json());
               }));
    router.post("/__control/tokens", guarded(service, tokens));
    router.post("/__control/profile", guarded(service, profile));
    router.get("/__control/activations", guarded(service, [](Service& s, Exchange& ex) {
                   reply_json(ex.res, 200, s.activations.to_json());
               }));
    router.post("/__control/approve", guarded(service, approve));
    router.post("/__control/reset", guarded(service, reset));
}

}  // namespace quibex::devserver
