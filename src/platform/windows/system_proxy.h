#pragma once

#include <windows.h>
#include <winhttp.h>

#include <string>

namespace quibex::http {

// The user's own proxy settings, the ones the system's Internet options show: automatic
// detection, a configuration script, and a fixed proxy with its bypass list.
//
// A fixed proxy is given to WinHTTP when the session opens (the one place every WinHTTP,
// Wine's included, takes it from). Detection and a script answer per address, so they are
// asked for every request and override the fixed proxy when they answer; when they give no
// answer, the fixed proxy (or, without one, WinHTTP's machine-wide setting) applies, as the
// system's own clients do it.
class ProxySettings {
  public:
    static ProxySettings of_current_user();

    // A synchronous WinHTTP session for these settings; nullptr when WinHttpOpen fails.
    HINTERNET open_session(const std::wstring& user_agent) const;
    // Asks detection and the script, when the user has them, for the proxy of `url` and sets
    // their answer on the request.
    void apply_automatic(HINTERNET session, HINTERNET request, const std::wstring& url) const;

  private:
    bool detect_ = false;
    std::wstring script_url_;
    std::wstring fixed_proxy_;
    std::wstring bypass_;
};

}  // namespace quibex::http
