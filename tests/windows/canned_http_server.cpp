/*
 * Serves prepared HTTP replies over Winsock. The constructor opens the listening socket and starts
 * a thread that accepts connections; each connection gets a thread of its own that reads requests,
 * records them and sends the reply registered for their target. Replies, recorded requests and the
 * lists of sockets and threads are guarded by one mutex while the accept thread runs. A reply has
 * to be registered before its request arrives, or the client gets the 404.
 */
#include "canned_http_server.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdexcept>

#include "common/strings.h"

namespace quibex::test {

namespace {

struct WinsockUser {
    WinsockUser() {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
            throw std::runtime_error("WSAStartup failed");
    }
    ~WinsockUser() { WSACleanup(); }
};

// The static object is built once, even when several threads get here together, and keeps Winsock
// up between servers until the program ends. If the start fails, the exception leaves it unbuilt
// and the next call tries again.
void ensure_winsock() {
    static WinsockUser user;
}

}  // namespace

std::string CannedHttpServer::Seen::header(const std::string& name) const {
    // Lines are split at the LF alone, so trimming also has to take off the CR. The first header
    // with the name wins, whatever its case.
    for (const auto& line : split(head, '\n')) {
        const auto colon = line.find(':');
        if (colon != std::string::npos && iequals(trim(line.substr(0, colon)), name))
            return trim(line.substr(colon + 1));
    }
    return "";
}

CannedHttpServer::CannedHttpServer() {
    ensure_winsock();
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET)
        throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, so several servers can run side by side.
    // getsockname below writes the chosen port back into the address.
    address.sin_port = 0;
    int length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The destructor does not run for an object whose constructor throws, so the socket is
        // closed here.
        closesocket(listener);
        throw std::runtime_error("cannot listen on loopback");
    }
    listener_ = listener;
    port_ = ntohs(address.sin_port);
    // Started last, since serve() uses the listener at once.
    thread_ = std::thread([this] { serve(); });
}

CannedHttpServer::~CannedHttpServer() {
    // Closing the sockets ends the blocking accept and every waiting receive (a client may
    // keep an idle connection open for a long time). No socket is made after this point, so
    // a conversation cannot meet a reused socket number.
    closesocket(static_cast<SOCKET>(listener_));
    // Once the accept thread has ended, nothing adds to the two lists, so they are walked without
    // the mutex. The mutex must not be held while joining: a conversation may still need it to
    // finish.
    thread_.join();
    for (auto client : clients_)
        closesocket(static_cast<SOCKET>(client));
    for (auto& conversation : conversations_)
        conversation.join();
}

std::string CannedHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void CannedHttpServer::on(const std::string& target, const std::string& status_and_headers,
                          const std::string& body) {
    // The caller passes the status line and headers without a final line break. "HTTP/1.1 200 OK"
    // with the body "abc" gets "Content-Length: 3", a blank line and the body. Registering a
    // target again replaces its reply.
    std::lock_guard lock(mutex_);
    replies_[target] = status_and_headers + "\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\n\r\n" + body;
}

std::vector<CannedHttpServer::Seen> CannedHttpServer::seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
}

void CannedHttpServer::serve() {
    for (int connection = 1;; ++connection) {
        SOCKET client = accept(static_cast<SOCKET>(listener_), nullptr, nullptr);
        if (client == INVALID_SOCKET)
            return;
        std::lock_guard lock(mutex_);
        clients_.push_back(client);
        conversations_.emplace_back([this, client, connection] { converse(client, connection); });
    }
}

void CannedHttpServer::converse(unsigned long long socket_value, int connection) {
    const auto client = static_cast<SOCKET>(socket_value);
    std::string data;
    char buffer[8192];
    // One round per request. `data` outlives the round because a receive may bring the start of
    // the next request along with the end of this one.
    while (true) {
        std::size_t head_end = std::string::npos;
        while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
            const int got = recv(client, buffer, sizeof buffer, 0);
            // Zero means that the client has closed its side; a negative result is an error, which
            // is also what the destructor causes by closing the socket.
            if (got <= 0)
                return;
            data.append(buffer, static_cast<std::size_t>(got));
        }
        Seen seen;
        seen.connection = connection;
        seen.head = data.substr(0, head_end);
        seen.request_line = seen.head.substr(0, seen.head.find("\r\n"));
        std::size_t length = 0;
        if (const std::string text = seen.header("Content-Length"); !text.empty())
            length = std::stoul(text);
        // Drops the head and the four bytes of its blank line. With a length of 5 and "helloGET"
        // left over, "hello" becomes the body and "GET" stays for the next round.
        data.erase(0, head_end + 4);
        while (data.size() < length) {
            const int got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            data.append(buffer, static_cast<std::size_t>(got));
        }
        seen.body = data.substr(0, length);
        data.erase(0, length);

        const auto parts = split(seen.request_line, ' ');
        const std::string target = parts.size() > 1 ? parts[1] : "";
        const bool close = iequals(seen.header("Connection"), "close");
        std::string reply;
        {
            // The request is recorded before its reply goes out, so a client that has its answer
            // finds the request in seen(). The reply is copied, so the send below does not hold up
            // other connections.
            std::lock_guard lock(mutex_);
            seen_.push_back(seen);
            const auto found = replies_.find(target);
            reply = found != replies_.end() ? found->second
                                            : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
        }
        send(client, reply.data(), static_cast<int>(reply.size()), 0);
        if (close) {
            // Tells the client that nothing more follows. The socket stays in the list and is
            // closed by the destructor alone, so it is closed only once.
            shutdown(client, SD_SEND);
            return;
        }
    }
}

}  // namespace quibex::test
