/*
 * Serves the sign-in API and the activation page. A client posts an e-mail address to initiate,
 * the link is announced on the console and in a log, opening it confirms the activation, and
 * polling the token endpoint then returns the token. The other endpoints check that bearer token
 * through authorize, which has already written the 401 answer when it gives none. API handlers run
 * inside a script that can delay or replace their answer.
 */
#include <fstream>

#include "bearer_auth.h"
#include "console.h"
#include "endpoints.h"
#include "html_escape.h"
#include "router.h"
#include "script_play.h"
#include "service.h"

namespace quibex::devserver {

namespace {

void validate(Service& service, Exchange& ex) {
    const auto token = authorize(service.tokens, ex.req, ex.res);
    if (!token)
        return;
    // email_of can come back empty although authorize succeeded, because a deactivation on another
    // connection may remove the token in between.
    reply_json(ex.res, 200,
               {
                   {"valid", true},
                   {"email", service.tokens.email_of(*token).value_or("")},
                   {"profileTimeStamp", service.profile.timestamp()},
               });
}

void profiles(Service& service, Exchange& ex) {
    if (!authorize(service.tokens, ex.req, ex.res))
        return;
    ex.res.status = 200;
    ex.res.set_content(service.profile.content(), "application/xml");
}

void announce(Service& service, const Activation& activation) {
    const auto line = "activation link for " + activation.email + ": " + activation.link;
    print_line(line);
    // Opened for appending on each call, so earlier links stay in the log.
    std::ofstream log(service.config.data_dir / "activations.log", std::ios::app);
    log << line << '\n';
}

void initiate(Service& service, Exchange& ex) {
    const auto body = json_body(ex);
    // A body that is not an object, or an Email that is missing or not a string, becomes the empty
    // string and fails the '@' check below.
    const auto email = body.is_object() && body.contains("Email") && body["Email"].is_string()
                           ? body["Email"].get<std::string>()
                           : std::string();
    // Line breaks are refused because announce writes the address into a single log line.
    if (email.find('@') == std::string::npos || email.find_first_of("\r\n") != std::string::npos) {
        reply_message(ex.res, 400, "A valid \"Email\" is required");
        return;
    }
    const auto activation = service.activations.create(email);
    announce(service, activation);
    // The result is not needed: the client still polls the token endpoint, and its first poll
    // finds the activation confirmed.
    if (service.config.auto_approve)
        service.activations.confirm(activation.guid);
    reply_json(ex.res, 200,
               {{"activationGuid", activation.guid}, {"message", "Activation link sent"}});
}

void token(Service& service, Exchange& ex) {
    // A missing parameter also reads as an empty string, so both cases get the 400.
    const auto guid = ex.req.get_param_value("guid");
    if (guid.empty()) {
        reply_message(ex.res, 400, "The guid parameter is required");
        return;
    }
    const auto activation = service.activations.find(guid);
    if (!activation) {
        reply_message(ex.res, 404, "Unknown activation");
        return;
    }
    if (!activation->confirmed) {
        // Clients recognise a pending sign-in by this wording in a 400 answer.
        reply_message(ex.res, 400, "Authentication not yet completed");
        return;
    }
    reply_json(ex.res, 200, {{"token", activation->token}, {"email", activation->email}});
}

void deactivate(Service& service, Exchange& ex) {
    const auto token = authorize(service.tokens, ex.req, ex.res);
    if (!token)
        return;
    service.tokens.remove(*token);
    ex.res.status = 204;
}

std::string page(const std::string& title, const std::string& text) {
    // Both texts are escaped here, so callers pass plain text; activate passes an address that
    // came from a client.
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + html_escape(title) +
           "</title></head>\n<body><h1>" + html_escape(title) + "</h1><p>" + html_escape(text) +
           "</p></body></html>\n";
}

void activate(Service& service, Exchange& ex) {
    // The capture is the guid from the link. Opening the link again shows the same page, since
    // confirm returns the existing activation.
    const auto activation = service.activations.confirm(ex.req.matches[1]);
    if (!activation) {
        ex.res.status = 404;
        ex.res.set_content(page("Unknown link", "This activation link is unknown or has expired."),
                           "text/html; charset=utf-8");
        return;
    }
    ex.res.status = 200;
    ex.res.set_content(page("Sign-in confirmed",
                            "Signed in as " + activation->email + ". You can close this page."),
                       "text/html; charset=utf-8");
}

// Wraps an endpoint in the script of its name.
Handler scripted(Service& service, Endpoint endpoint, void (*work)(Service&, Exchange&)) {
    // The handler keeps a reference to the service, which must therefore outlive the router.
    return [&service, endpoint, work](Exchange& ex) {
        // Taken inside the handler, so each request gets the next script entry instead of one
        // fixed at registration.
        ScriptPlay script(service.scripts.next(endpoint), service.stop);
        // True means that the script has dealt with the request, so the endpoint's work and its
        // side effects are skipped.
        if (script.before_work(ex))
            return;
        work(service, ex);
        script.before_answer();
    };
}

}  // namespace

void add_auth_endpoints(Router& router, Service& service) {
    router.get(router.api("/api/auth/validate"), scripted(service, Endpoint::validate, validate));
    router.get(router.api("/api/configuration/profiles"),
               scripted(service, Endpoint::profiles, profiles));
    router.post(router.api("/api/auth/initiate"), scripted(service, Endpoint::initiate, initiate));
    router.get(router.api("/api/auth/token"), scripted(service, Endpoint::token, token));
    router.post(router.api("/api/sessions/deactivate"),
                scripted(service, Endpoint::deactivate, deactivate));
    // Registered without the API base path, to match the links built from root_url, and without a
    // script.
    router.get("/activate/([^/]+)", [&service](Exchange& ex) { activate(service, ex); });
}

}  // namespace quibex::devserver
