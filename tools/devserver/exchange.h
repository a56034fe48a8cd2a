#pragma once

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <string>

namespace quibex::devserver {

// One request and its answer as a handler sees them.
struct Exchange {
    Exchange(const httplib::Request& request, httplib::Response& response,
             const httplib::ContentReader* body_reader = nullptr)
        : req(request), res(response), reader(body_reader) {}

    const httplib::Request& req;
    httplib::Response& res;
    // Reads the body; a handler of a streamed route must read all of it (or drain it).
    const httplib::ContentReader* reader = nullptr;
    // The body of a small-body route, read before the handler runs.
    std::string body;
    // The connection was dropped on purpose; nothing was answered.
    bool dropped = false;
};

void reply_json(httplib::Response& res, int status, const nlohmann::json& body);
// The error shape clients read: {"message": text}.
void reply_message(httplib::Response& res, int status, const std::string& message);

// Feeds the request body, as raw bytes even when it is multipart, to `sink` until the body
// ends or `sink` returns false. Returns true when the whole body was read. On a small-body
// route it replays Exchange::body.
bool read_raw_body(Exchange& ex, const std::function<bool(const char*, std::size_t)>& sink);
// Reads and discards the body, so that the client gets to read the answer.
bool drain_body(Exchange& ex);

// The body of a small-body route parsed as JSON; an empty body counts as {}, bad JSON gives a
// discarded value.
nlohmann::json json_body(const Exchange& ex);

}  // namespace quibex::devserver
