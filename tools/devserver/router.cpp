/*
 * Puts handlers on the HTTP server so that each request they serve passes through run(), which
 * opens a journal entry, calls the handler, turns a standard exception into a 500, closes the
 * entry and logs the result. post() builds on post_streamed() by collecting the body first, while
 * get() and the fallbacks reach run() more directly. The registered callbacks hold a pointer to
 * this Router, so it must stay alive and in place while the server serves.
 */
#include "router.h"

#include <chrono>
#include <cstdio>

#include "bearer_auth.h"
#include "console.h"

namespace quibex::devserver {

namespace {

constexpr std::size_t max_small_body_bytes = 1024 * 1024;

std::string log_entry(const Exchange& ex, double milliseconds) {
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, "%.1f", milliseconds);
    const auto outcome = ex.dropped ? std::string("dropped") : std::to_string(ex.res.status);
    // The path only: queries may carry activation identifiers, and headers tokens.
    return ex.req.remote_addr + " " + ex.req.method + " " + ex.req.path + " -> " + outcome + " (" +
           elapsed + " ms)";
}

}  // namespace

// Puts a backslash before each character that has a meaning in a regular expression, so "/v1.0"
// becomes "/v1\.0" and its dot no longer matches any character.
std::string regex_escape(std::string_view text) {
    static constexpr std::string_view special = R"(\^$.|?*+()[]{}-)";
    std::string out;
    for (const char c : text) {
        if (special.find(c) != std::string_view::npos)
            out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

Router::Router(httplib::Server& server, RequestJournal& journal, std::string base_path)
    : server_(server), journal_(journal), base_path_(std::move(base_path)) {
    server_.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
        // A request with neither Content-Length nor Transfer-Encoding has no body, but the
        // library would wait for the client to close the connection to find the body's end.
        if (!req.has_header("Content-Length") && !req.has_header("Transfer-Encoding")) {
            // The hook receives a const request, hence the cast. The header has to be in place
            // before the library starts on the body, and returning Unhandled lets normal routing
            // continue.
            const_cast<httplib::Request&>(req).headers.emplace("Content-Length", "0");
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
}

std::string Router::api(std::string_view suffix) const {
    return regex_escape(base_path_) + regex_escape(suffix);
}

bool Router::journaled(const std::string& path) const {
    if (path.rfind("/__control/", 0) == 0)
        return false;
    // An empty base path would put every path below it, so these two prefixes are excluded by
    // name.
    if (base_path_.empty()) {
        return path.rfind("/software/", 0) != 0 && path.rfind("/activate/", 0) != 0;
    }
    // The added slash keeps siblings out: with base path "/api", both "/api" and "/api/x" are
    // journaled, but "/apix" is not.
    return path == base_path_ || path.rfind(base_path_ + "/", 0) == 0;
}

// Wraps one handler call. The journal entry is opened before the handler runs, so a slow request
// is already listed as in progress, and it is closed on the error path too, because the catch
// block falls through to the code below.
void Router::run(Exchange& ex, const Handler& handler) const {
    const auto started = std::chrono::steady_clock::now();
    std::optional<RequestJournal::Ticket> ticket;
    if (journaled(ex.req.path)) {
        ticket = journal_.begin({
            .method = ex.req.method,
            .path = ex.req.path,
            .authorization = bearer_token(ex.req).has_value(),
            .device_id = ex.req.get_header_value("QZ-FROM-DEVICE-ID"),
            .app = ex.req.get_header_value("QZ-FROM-APP"),
            .status = std::nullopt,
        });
    }
    try {
        handler(ex);
    } catch (const std::exception& error) {
        log_line("handler failed: " + std::string(error.what()));
        reply_message(ex.res, 500, std::string("internal error: ") + error.what());
    }
    // The library leaves the status at -1 until someone sets it. A handler that only wrote content
    // means 200, and without this step the journal and the log would show -1.
    if (ex.res.status < 0)
        ex.res.status = 200;
    // This happens before the library writes an ordinary response, so a client that has its answer
    // can rely on the journal showing the status.
    if (ticket)
        journal_.finish(*ticket, ex.dropped ? 0 : ex.res.status);
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - started;
    log_line(log_entry(ex, elapsed.count()));
}

void Router::get(const std::string& pattern, Handler handler) {
    server_.Get(pattern, [this, handler = std::move(handler)](const httplib::Request& req,
                                                              httplib::Response& res) {
        Exchange ex{req, res};
        run(ex, handler);
    });
}

void Router::post(const std::string& pattern, Handler handler) {
    post_streamed(pattern, [handler = std::move(handler)](Exchange& ex) {
        bool too_large = false;
        // Collects at most 1 MiB. With 1,000,000 bytes held, a chunk of 60,000 would exceed
        // 1,048,576 and sets the flag; the flag then stays set, so a later, smaller chunk is not
        // appended after the gap.
        read_raw_body(ex, [&](const char* data, std::size_t size) {
            if (ex.body.size() + size > max_small_body_bytes)
                too_large = true;
            if (!too_large)
                ex.body.append(data, size);
            return true;  // read on, so that the client gets to see the 413
        });
        // The body has been consumed at this point, so the handler gets no reader and must use
        // ex.body.
        ex.reader = nullptr;
        if (too_large) {
            reply_message(ex.res, 413, "the body is larger than 1 MiB");
            return;
        }
        handler(ex);
    });
}

void Router::post_streamed(const std::string& pattern, Handler handler) {
    server_.Post(pattern, [this, handler = std::move(handler)](
                              const httplib::Request& req, httplib::Response& res,
                              const httplib::ContentReader& reader) {
        Exchange ex{req, res, &reader};
        run(ex, handler);
    });
}

void Router::add_fallbacks() {
    auto not_found = [](Exchange& ex) {
        // Take in the body before answering, so that a client in the middle of an upload can read
        // the 404.
        drain_body(ex);
        reply_message(ex.res, 404, "no such endpoint: " + ex.req.method + " " + ex.req.path);
    };
    get(".*", not_found);
    post_streamed(".*", not_found);
    // The Router has no registration method for PUT, PATCH and DELETE, so they are attached to the
    // server directly but still go through run() to be journaled and logged.
    auto streamed = [this, not_found](const httplib::Request& req, httplib::Response& res,
                                      const httplib::ContentReader& reader) {
        Exchange ex{req, res, &reader};
        run(ex, not_found);
    };
    server_.Put(".*", streamed);
    server_.Patch(".*", streamed);
    server_.Delete(".*", streamed);
}

}  // namespace quibex::devserver
