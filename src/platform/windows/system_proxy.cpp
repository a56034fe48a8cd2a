/*
 * Reads the current user's proxy settings and applies them to WinHTTP in two stages.
 * of_current_user takes a snapshot, open_session fixes the session's proxy from it, and
 * apply_automatic then runs for a request on that session and may override that proxy for one
 * address.
 */
#include "platform/windows/system_proxy.h"

namespace quibex::http {

namespace {

// The strings WinHTTP hands out belong to the caller and go back with GlobalFree.
std::wstring take(LPWSTR text) {
    // WinHTTP leaves a null pointer for a setting the user does not have.
    if (text == nullptr)
        return {};
    std::wstring copy(text);
    GlobalFree(text);
    return copy;
}

}  // namespace

ProxySettings ProxySettings::of_current_user() {
    ProxySettings settings;
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG user{};
    // On failure the defaults stand: no detection, no script and no fixed proxy.
    if (!WinHttpGetIEProxyConfigForCurrentUser(&user))
        return settings;
    settings.detect_ = user.fAutoDetect != FALSE;
    settings.script_url_ = take(user.lpszAutoConfigUrl);
    settings.fixed_proxy_ = take(user.lpszProxy);
    settings.bypass_ = take(user.lpszProxyBypass);
    return settings;
}

HINTERNET ProxySettings::open_session(const std::wstring& user_agent) const {
    const wchar_t* agent = user_agent.empty() ? nullptr : user_agent.c_str();
    if (fixed_proxy_.empty()) {
        return WinHttpOpen(agent, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                           WINHTTP_NO_PROXY_BYPASS, 0);
    }
    return WinHttpOpen(agent, WINHTTP_ACCESS_TYPE_NAMED_PROXY, fixed_proxy_.c_str(),
                       bypass_.empty() ? WINHTTP_NO_PROXY_BYPASS : bypass_.c_str(), 0);
}

void ProxySettings::apply_automatic(HINTERNET session, HINTERNET request,
                                    const std::wstring& url) const {
    if (!detect_ && script_url_.empty())
        return;
    WINHTTP_AUTOPROXY_OPTIONS options{};
    if (!script_url_.empty()) {
        options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = script_url_.c_str();
    }
    if (detect_) {
        options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    options.fAutoLogonIfChallenged = TRUE;
    WINHTTP_PROXY_INFO found{};
    // No answer leaves the request untouched, so it keeps the proxy its session was opened with.
    if (!WinHttpGetProxyForUrl(session, url.c_str(), &options, &found))
        return;
    // "Direct" is an answer too: the script says this address needs no proxy.
    WinHttpSetOption(request, WINHTTP_OPTION_PROXY, &found, sizeof found);
    // Called only to free the strings, and only after WinHttpSetOption has read them.
    take(found.lpszProxy);
    take(found.lpszProxyBypass);
}

}  // namespace quibex::http
