#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace quibex {

// The window of the sign-in and sign-out process as AuthWindowApi sees it. The web window
// implements it by running page_script(method, args) in its page; a classic window maps each
// call onto its own widgets. Either way the window drives the same AuthWindowApi (its eight
// operations, exit codes and "TOKEN-SAVED" line) and only renders what it is told.
//
// Every member may be called from any thread, also after the window is gone: an
// implementation hands the work to its own UI thread and ignores what comes too late.
//
// Calls (method, then arguments):
//   init         {"mode": "signin"|"signout", "email": stored address or "", "strings": {key:
//                text} (page texts without their "authui_" prefix, plus "brand" and "lang"),
//                "platform": "windows"|"linux"}
//   setBusy      screen, false         a start failed or signing out failed: enable the screen
//   status       kind, key             kind "warn" or "wait"; key names a text of "strings"
//   error        screen, key | {"text": message}   key of "strings", or the service's own text
//   startWaiting address, lifetime_s   the link was sent from screen "email": show "waiting",
//                                      count lifetime_s down and call link_expired() at zero
//   linkResent                         a new link was sent from another screen: restart the count
//   setEmail     address               the address that signed in
//   show         "success" | "signedout"
// Screens: "email", "waiting", "success", "signout", "signedout".
class AuthView {
  public:
    virtual ~AuthView() = default;

    // One of the calls above. Throws when the window cannot take it; the caller logs that.
    virtual void call(const std::string& method,
                      const std::vector<nlohmann::ordered_json>& args) = 0;
    // Outer window size in logical pixels.
    virtual void resize(int width, int height) = 0;
    // Places the window in the middle of the work area of its monitor.
    virtual void center() = 0;
    // Closes the window; the event loop that shows it then returns. Never throws.
    virtual void destroy() = 0;
};

}  // namespace quibex
