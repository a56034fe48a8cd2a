#pragma once

#include <httplib.h>

#include <functional>
#include <string>
#include <string_view>

#include "exchange.h"
#include "request_journal.h"

namespace quibex::devserver {

using Handler = std::function<void(Exchange&)>;

// Registers handlers with the HTTP server and wraps each one: one log line per request on
// stderr, an entry in the request journal for requests below the base path, and a 500 answer
// instead of a dead connection when a handler throws. Patterns are regular expressions over
// the decoded path.
class Router {
  public:
    // Every POST route is a streamed one underneath: the library tries those before its plain
    // POST routes, so a mix would let a streamed fallback shadow plain routes.
    Router(httplib::Server& server, RequestJournal& journal, std::string base_path);

    // The pattern of a path below the base path, the base path taken literally.
    std::string api(std::string_view suffix) const;

    void get(const std::string& pattern, Handler handler);
    // The handler reads the body itself through Exchange::reader (and must read all of it).
    void post_streamed(const std::string& pattern, Handler handler);
    // Small bodies (JSON): the body is in Exchange::body when the handler runs; larger ones
    // are refused with 413.
    void post(const std::string& pattern, Handler handler);
    // 404 for everything no earlier route took; call last.
    void add_fallbacks();

  private:
    void run(Exchange& ex, const Handler& handler) const;
    bool journaled(const std::string& path) const;

    httplib::Server& server_;
    RequestJournal& journal_;
    std::string base_path_;
};

// A text as a regular expression that matches exactly that text.
std::string regex_escape(std::string_view text);

}  // namespace quibex::devserver
