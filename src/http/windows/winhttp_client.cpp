/*
 * Carries out a request with WinHTTP's blocking calls and follows redirects itself. send() builds
 * the body once, takes a kept or a fresh session, then loops: each address gets its own connection
 * and request handle, and the loop ends with a returned response or a thrown TransportError.
 * TimeBudget shortens the time-outs as the total time runs out, and the Phase given with each step
 * decides how a time-out is reported. With keep_alive on, session and proxy settings are shared
 * under a mutex held for the whole exchange, so such calls run one after another.
 */
#include "http/windows/winhttp_client.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "common/strings.h"
#include "http/windows/request_body.h"
#include "platform/windows/system_proxy.h"
#include "platform/windows/url_building.h"
#include "platform/windows/wide_text.h"

namespace quibex::http {

namespace {

using Clock = std::chrono::steady_clock;
using platform::narrow;
using platform::widen;

// Thirty redirects are followed; the thirty-first throws TooManyRedirects.
constexpr int max_redirects = 30;
constexpr std::size_t read_chunk = 64 * 1024;

// Closes the WinHTTP handle it owns.
class Handle {
  public:
    Handle() = default;
    explicit Handle(HINTERNET handle) : handle_(handle) {}
    ~Handle() { reset(); }
    // A copy would close the same handle twice.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // Closes the old handle before taking the new one, so it must not be given the handle it
    // already holds. Without an argument it just closes.
    void reset(HINTERNET handle = nullptr) {
        if (handle_ != nullptr)
            WinHttpCloseHandle(handle_);
        handle_ = handle;
    }
    HINTERNET get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

  private:
    HINTERNET handle_ = nullptr;
};

// The part of the exchange a failure happened in; a time-out means "no connection" in the
// first and "no answer" in the second.
enum class Phase { connect, read };

// Returns an empty string when no text is found for the code, and fail() then shows the number
// alone. Inserts are ignored because no arguments are passed for placeholders such as %1.
std::string system_message(DWORD code) {
    wchar_t* text = nullptr;
    DWORD flags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
    // WinHTTP's own codes (12000 and up) are described in its module, not the system's table.
    HMODULE module = nullptr;
    if (code >= WINHTTP_ERROR_BASE && code <= WINHTTP_ERROR_LAST) {
        // This call does not raise the module's reference count, so there is nothing to release.
        module = GetModuleHandleW(L"winhttp.dll");
        if (module != nullptr)
            flags |= FORMAT_MESSAGE_FROM_HMODULE;
    }
    // With ALLOCATE_BUFFER the function expects the address of the pointer, hence the cast.
    // Windows allocates the text, and LocalFree below has to release it.
    const DWORD length =
        FormatMessageW(flags, module, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::string message;
    if (length > 0 && text != nullptr)
        message = trim(narrow(std::wstring_view(text, length)));
    if (text != nullptr)
        LocalFree(text);
    return message;
}

// Some WinHTTP implementations (Wine's) pass socket errors on unchanged; they mean the same.
constexpr DWORD socket_timed_out = 10060;  // WSAETIMEDOUT
constexpr DWORD socket_aborted = 10053;    // WSAECONNABORTED
constexpr DWORD socket_reset = 10054;      // WSAECONNRESET
constexpr DWORD socket_refused = 10061;    // WSAECONNREFUSED

// Maps an error code to the kind that callers see. Only the time-out codes depend on the phase;
// codes not listed become "RequestException".
std::string kind_for(DWORD code, Phase phase) {
    switch (code) {
        case ERROR_WINHTTP_TIMEOUT:
        case socket_timed_out:
            return phase == Phase::connect ? "ConnectTimeout" : "ReadTimeout";
        case ERROR_WINHTTP_INVALID_URL:
        case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
            return "InvalidURL";
        case ERROR_WINHTTP_NAME_NOT_RESOLVED:
        case ERROR_WINHTTP_CANNOT_CONNECT:
        case ERROR_WINHTTP_CONNECTION_ERROR:
        case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
        case ERROR_WINHTTP_AUTO_PROXY_SERVICE_ERROR:
        case socket_aborted:
        case socket_reset:
        case socket_refused:
            return "ConnectionError";
        case ERROR_WINHTTP_SECURE_FAILURE:
        case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
        case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
        case ERROR_WINHTTP_SECURE_INVALID_CA:
        case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
        case ERROR_WINHTTP_SECURE_CERT_REVOKED:
        case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
        case ERROR_WINHTTP_SECURE_INVALID_CERT:
        case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
        case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED:
            return "SSLError";
        case ERROR_WINHTTP_REDIRECT_FAILED:
            return "TooManyRedirects";
        case ERROR_WINHTTP_OPERATION_CANCELLED:
            return "Aborted";
        default:
            return "RequestException";
    }
}

// Code 12002 in Phase::read at the step "reading the answer" gives the kind "ReadTimeout" and a
// message that starts "reading the answer failed (error 12002".
[[noreturn]] void fail(DWORD code, Phase phase, const char* step) {
    std::string message = std::string(step) + " failed (error " + std::to_string(code);
    if (const std::string text = system_message(code); !text.empty())
        message += ": " + text;
    throw TransportError(kind_for(code, phase), message + ")");
}

// Must directly follow the failed call, since another Windows call in between may overwrite the
// last error.
[[noreturn]] void fail_last(Phase phase, const char* step) {
    fail(GetLastError(), phase, step);
}

// The configured time-outs, each cut down to what the total time-out leaves.
class TimeBudget {
  public:
    // The end is fixed once, so redirects share one total time instead of starting it again. Only
    // a reference is kept: the request must outlive the budget.
    explicit TimeBudget(const Request& request) : request_(request) {
        if (request.total_timeout)
            end_ = Clock::now() + *request.total_timeout;
    }

    DWORD connect_ms(Phase phase) const { return limit(request_.connect_timeout, phase); }
    DWORD read_ms(Phase phase) const { return limit(request_.read_timeout, phase); }

    // Shortens the request's send and receive time-outs before the next blocking call.
    void apply(HINTERNET request, Phase phase) const {
        // Without a total time-out the values set when the request was opened still hold.
        if (!end_)
            return;
        // Throws the time-out itself when no time is left, so the blocking call is not even
        // started.
        DWORD read = read_ms(phase);
        WinHttpSetOption(request, WINHTTP_OPTION_SEND_TIMEOUT, &read, sizeof read);
        WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_TIMEOUT, &read, sizeof read);
        WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &read, sizeof read);
    }

  private:
    // The result lies between 1 and 0x7FFFFFFF: a configured 0 becomes 1 ms, and the upper bound
    // fits the signed int that WinHttpSetTimeouts takes.
    DWORD limit(std::chrono::milliseconds configured, Phase phase) const {
        auto ms = configured.count();
        if (end_) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*end_ - Clock::now()).count();
            if (left <= 0)
                fail(ERROR_WINHTTP_TIMEOUT, phase, "the request's total time");
            // With 30000 ms configured and 12000 ms left, 12000 is used; with 40000 ms left it
            // stays 30000.
            ms = std::min<long long>(ms, left);
        }
        // WinHTTP reads 0 as "wait for ever".
        return static_cast<DWORD>(std::clamp<long long>(ms, 1, 0x7FFFFFFF));
    }

    const Request& request_;
    std::optional<Clock::time_point> end_;
};

// One address as WinHTTP wants it.
struct Target {
    std::string url;  // without a fragment
    bool secure = false;
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring object;  // path and query
    std::string origin;   // scheme, host and port in lower case, to tell hosts apart
};

// Used for the first address and for redirect targets, so a Location that cannot be parsed ends in
// "InvalidURL" as well.
Target parse_target(const std::string& url) {
    Target target;
    target.url = url.substr(0, url.find('#'));
    const std::wstring wide = widen(target.url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // A length of -1 asks for a pointer into `wide` instead of a copy. The parts are not
    // null-terminated, so they are copied below with their lengths, while `wide` is still alive.
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (wide.empty() || !WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts))
        throw TransportError("InvalidURL", "Invalid URL '" + url + "'");
    if ((parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) ||
        parts.dwHostNameLength == 0) {
        throw TransportError("InvalidURL", "Invalid URL '" + url + "'");
    }
    target.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    target.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    target.port = parts.nPort;
    target.object.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    // An empty path becomes "/" before the query is appended: "?x=1" alone gives "/?x=1".
    if (target.object.empty())
        target.object = L"/";
    target.object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    target.origin = to_lower((target.secure ? "https://" : "http://") + narrow(target.host) + ":" +
                             std::to_string(target.port));
    return target;
}

// The caller owns the returned session and has to close it.
HINTERNET open_session(const ClientOptions& options, const ProxySettings& proxy) {
    HINTERNET session = proxy.open_session(widen(options.user_agent));
    if (session == nullptr)
        fail_last(Phase::connect, "WinHttpOpen");
    // Compressed answers are unpacked where WinHTTP can (Windows 8.1 on); elsewhere the server
    // is not offered compression and sends the body as it is.
    DWORD decompression = WINHTTP_DECOMPRESSION_FLAG_ALL;
    WinHttpSetOption(session, WINHTTP_OPTION_DECOMPRESSION, &decompression, sizeof decompression);
    return session;
}

void add_header(HINTERNET request, const std::string& name, const std::string& value) {
    // The ADD flag covers a name that is not there yet. Because of REPLACE, a name listed twice
    // goes out with the later value.
    const std::wstring line = widen(name + ": " + value);
    // A caller's header replaces one of the same name that the body added.
    if (!WinHttpAddRequestHeaders(request, line.c_str(), static_cast<DWORD>(line.size()),
                                  WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE)) {
        fail_last(Phase::connect, "adding a request header");
    }
}

int query_status(HINTERNET request) {
    DWORD status = 0;
    DWORD size = sizeof status;
    // The NUMBER flag makes WinHTTP write the status as a DWORD rather than as text.
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                             WINHTTP_NO_HEADER_INDEX)) {
        fail_last(Phase::read, "reading the status");
    }
    return static_cast<int>(status);
}

Headers query_headers(HINTERNET request) {
    DWORD size = 0;
    // This call is meant to fail: it only reports the size needed. Any other error gives an empty
    // list instead of an exception.
    WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                        WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return {};
    // The size is in bytes, so 200 bytes make 100 wide characters, plus one spare. The second call
    // sets the size without the terminator, and the resize below cuts the string to it.
    std::wstring raw(size / sizeof(wchar_t) + 1, L'\0');
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                             raw.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
        return {};
    }
    raw.resize(size / sizeof(wchar_t));
    Headers headers;
    const std::string text = narrow(raw);
    std::size_t start = 0;
    // The first raw line is the status line, such as "HTTP/1.1 200 OK", and is skipped even if its
    // text holds a colon.
    bool status_line = true;
    while (start < text.size()) {
        auto end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        // Steps over the line break. After a last line without one, this passes the end of the
        // text and the loop stops.
        start = end + 2;
        if (status_line) {
            status_line = false;
            continue;
        }
        if (auto colon = line.find(':'); colon != std::string::npos) {
            headers.emplace_back(to_lower(trim(line.substr(0, colon))),
                                 trim(line.substr(colon + 1)));
        }
    }
    return headers;
}

// The name must be given in lower case; of several equal names the first counts.
std::optional<std::string> find_header(const Headers& headers, const std::string& lower_name) {
    for (const auto& [name, value] : headers) {
        if (name == lower_name)
            return value;
    }
    return std::nullopt;
}

bool is_redirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Whether an Authorization header may go on to the redirect's target: only to the same
// scheme, host and port, or from plain HTTP to HTTPS on the same host with default ports.
bool same_authority(const Target& from, const Target& to) {
    if (from.origin == to.origin)
        return true;
    return !from.secure && to.secure && from.port == INTERNET_DEFAULT_HTTP_PORT &&
           to.port == INTERNET_DEFAULT_HTTPS_PORT &&
           to_lower(narrow(from.host)) == to_lower(narrow(to.host));
}

}  // namespace

WinHttpClient::WinHttpClient(ClientOptions options) : options_(std::move(options)) {}

WinHttpClient::~WinHttpClient() {
    if (session_ != nullptr)
        WinHttpCloseHandle(static_cast<HINTERNET>(session_));
}

Response WinHttpClient::send(const Request& request) {
    // With verification off a CA file is simply ignored.
    if (request.verify && request.ca_file) {
        throw TransportError("SSLError",
                             "a private CA file cannot be used with WinHTTP; add the CA to the "
                             "user's Root certificate store instead");
    }
    // The total time starts here, so opening the files and waiting for the mutex use it up too.
    const TimeBudget budget(request);
    const RequestBody body = RequestBody::for_request(request);

    // Locked only for a kept session, and then until send() returns. The callbacks run under this
    // lock, so they must not call send() on the same client.
    std::unique_lock lock(mutex_, std::defer_lock);
    // Declared ahead of the loop's handles, so the session is closed after the connections and
    // requests made from it.
    Handle own_session;
    HINTERNET session = nullptr;
    // A kept session keeps the proxy settings it was opened with.
    std::optional<ProxySettings> fresh_proxy;
    const ProxySettings* proxy = nullptr;
    if (options_.keep_alive) {
        lock.lock();
        // Opened on first use. If opening throws, session_ stays null and the next call tries
        // again.
        if (session_ == nullptr) {
            proxy_ = std::make_unique<ProxySettings>(ProxySettings::of_current_user());
            session_ = open_session(options_, *proxy_);
        }
        session = static_cast<HINTERNET>(session_);
        proxy = proxy_.get();
    } else {
        fresh_proxy = ProxySettings::of_current_user();
        proxy = &*fresh_proxy;
        own_session.reset(open_session(options_, *proxy));
        session = own_session.get();
    }

    // Working copies: a redirect may change the method, drop the body or remove a header, while
    // the caller's request stays as it is.
    std::string method = request.method;
    Headers headers = request.headers;
    bool with_body = true;
    // The query is added to the first address only; a redirect target is used as its Location
    // gives it.
    Target target = parse_target(append_query(request.url, request.query));
    // There is no end condition: a pass returns, throws, or goes on after a redirect.
    for (int redirects = 0;; ++redirects) {
        // Declared before the request handle, so the request is closed first and its connection
        // after it.
        Handle connection(WinHttpConnect(session, target.host.c_str(), target.port, 0));
        if (!connection)
            fail_last(Phase::connect, "WinHttpConnect");
        // WinHTTP reads this list up to the null pointer, which must stay last.
        const wchar_t* accept_types[] = {L"*/*", nullptr};
        Handle handle(WinHttpOpenRequest(connection.get(), widen(method).c_str(),
                                         target.object.c_str(), nullptr, WINHTTP_NO_REFERER,
                                         accept_types, target.secure ? WINHTTP_FLAG_SECURE : 0));
        if (!handle)
            fail_last(Phase::connect, "WinHttpOpenRequest");
        HINTERNET req = handle.get();

        // The four values are for resolving, connecting, sending and receiving, in that order.
        if (!WinHttpSetTimeouts(req, static_cast<int>(budget.connect_ms(Phase::connect)),
                                static_cast<int>(budget.connect_ms(Phase::connect)),
                                static_cast<int>(budget.read_ms(Phase::connect)),
                                static_cast<int>(budget.read_ms(Phase::connect)))) {
            fail_last(Phase::connect, "WinHttpSetTimeouts");
        }
        // The wait for the response headers has an option of its own, for which WinHttpSetTimeouts
        // takes no argument.
        DWORD response_timeout = budget.read_ms(Phase::connect);
        WinHttpSetOption(req, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &response_timeout,
                         sizeof response_timeout);
        // Redirects are followed below; cookies are not kept, so that every request stands
        // alone as it does in the other backend.
        DWORD disabled = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES;
        if (!options_.keep_alive)
            disabled |= WINHTTP_DISABLE_KEEP_ALIVE;
        WinHttpSetOption(req, WINHTTP_OPTION_DISABLE_FEATURE, &disabled, sizeof disabled);
        // The option belongs to the request handle, so each redirect step has to set it again.
        if (target.secure && !request.verify) {
            DWORD ignore =
                SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID |
                SECURITY_FLAG_IGNORE_CERT_CN_INVALID | SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE;
            if (!WinHttpSetOption(req, WINHTTP_OPTION_SECURITY_FLAGS, &ignore, sizeof ignore))
                fail_last(Phase::connect, "switching certificate verification off");
        }
        // Done for each address, since the proxy may differ from one to the next.
        proxy->apply_automatic(session, req, widen(target.url));

        const bool sends_body = with_body && body.length() > 0;
        if (with_body && !body.content_type().empty())
            add_header(req, "Content-Type", body.content_type());
        for (const auto& [name, value] : headers)
            add_header(req, name, value);

        // Only the headers go out here: the body follows in pieces, so files stream from disk.
        const DWORD length = sends_body ? static_cast<DWORD>(body.length()) : 0;
        // The announced length is a 32-bit DWORD, so 4294967295 bytes is the most that fits. The
        // check has to come before the cut-down value is used.
        if (sends_body && body.length() > 0xFFFFFFFFull) {
            throw TransportError("RequestException", "the request body is larger than 4 GiB");
        }
        // Resolving the name, connecting and the TLS handshake happen inside this call, so a
        // time-out here is reported as "ConnectTimeout".
        if (!WinHttpSendRequest(req, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0,
                                length, 0)) {
            fail_last(Phase::connect, "sending the request");
        }
        if (sends_body) {
            // Counted per address: when a redirect keeps the body, the reported progress starts
            // again from 0.
            std::uint64_t sent = 0;
            body.write_to([&](const char* data, std::size_t size) {
                // WinHTTP may accept less than it was offered: if 40000 of 65536 bytes are
                // written, the next turn offers the other 25536.
                while (size > 0) {
                    budget.apply(req, Phase::read);
                    DWORD written = 0;
                    if (!WinHttpWriteData(req, data, static_cast<DWORD>(size), &written))
                        fail_last(Phase::read, "sending the request body");
                    data += written;
                    size -= written;
                    sent += written;
                    if (request.on_upload_progress)
                        request.on_upload_progress(sent, body.length());
                }
            });
        }
        budget.apply(req, Phase::read);
        if (!WinHttpReceiveResponse(req, nullptr))
            fail_last(Phase::read, "waiting for the answer");

        Response response;
        response.status = query_status(req);
        response.headers = query_headers(req);

        // A redirect answer to HEAD is returned to the caller, as is one without a Location.
        const bool follow = request.follow_redirects && method != "HEAD";
        const auto location = find_header(response.headers, "location");
        if (follow && is_redirect(response.status) && location) {
            if (redirects + 1 > max_redirects) {
                throw TransportError("TooManyRedirects",
                                     "Exceeded " + std::to_string(max_redirects) + " redirects.");
            }
            // Resolved against the address just asked, not the first one of the chain.
            Target next = parse_target(resolve_location(target.url, *location));
            // 303 always, and 301/302 after a POST, continue as a GET without the body.
            if ((response.status == 303 && method != "HEAD") ||
                ((response.status == 301 || response.status == 302) && method == "POST")) {
                // Other cases keep method and body: 307 and 308 repeat a POST, and a 301 repeats a
                // PUT.
                method = "GET";
                with_body = false;
            }
            // Compared step by step. Once removed, the header stays away for the rest of the
            // chain, even if a later redirect leads back to the first host.
            if (!same_authority(target, next)) {
                headers.erase(std::remove_if(headers.begin(), headers.end(),
                                             [](const auto& header) {
                                                 return iequals(header.first, "Authorization");
                                             }),
                              headers.end());
            }
            // The redirect's own body is not read; both handles close as this pass ends.
            target = std::move(next);
            continue;
        }

        std::uint64_t received = 0;
        if (method != "HEAD") {
            std::vector<char> buffer(read_chunk);
            while (true) {
                budget.apply(req, Phase::read);
                DWORD got = 0;
                if (!WinHttpReadData(req, buffer.data(), static_cast<DWORD>(buffer.size()), &got))
                    fail_last(Phase::read, "reading the answer");
                if (got == 0)
                    break;
                received += got;
                // With a chunk callback response.body stays empty. The callback sees the final
                // answer only, because bodies of followed redirects are never read, and it stops
                // the transfer by returning false.
                if (request.on_body_chunk) {
                    if (!request.on_body_chunk(buffer.data(), got))
                        throw TransportError("Aborted", "transfer aborted by the receiver");
                } else {
                    response.body.append(buffer.data(), got);
                }
            }
        }
        // A connection that closes before the announced length arrived looks like the end of
        // the body to WinHTTP; the body would silently be cut short. (An unpacked compressed
        // body has another length, so only plain bodies are checked.)
        const auto announced = find_header(response.headers, "content-length");
        // 204 and 304 have no body whatever length they announce. Elsewhere, 1000 announced and
        // 600 received gives "IncompleteRead(600 bytes read, 400 more expected)".
        if (method != "HEAD" && announced && !find_header(response.headers, "content-encoding") &&
            response.status != 204 && response.status != 304) {
            // std::stoull reports bad or too large numbers with exceptions derived from
            // std::logic_error. The TransportError thrown inside gets past this catch only as long
            // as its type is not derived from that class.
            try {
                const std::uint64_t expected = std::stoull(*announced);
                if (received < expected) {
                    throw TransportError("ConnectionError",
                                         "Connection broken: IncompleteRead(" +
                                             std::to_string(received) + " bytes read, " +
                                             std::to_string(expected - received) +
                                             " more expected)");
                }
            } catch (const std::logic_error&) {
                // Not a number: nothing to check against.
            }
        }
        // In the order of request.files, and from the last pass that wrote the body. If a redirect
        // dropped the body, these are the digests of what was sent before it.
        if (!request.files.empty())
            response.file_sha256 = body.file_digests();
        return response;
    }
}

}  // namespace quibex::http
