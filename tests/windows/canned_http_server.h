#pragma once

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quibex::test {

// A loopback HTTP server of the tests' own for what the devserver does not do: answers with
// Location headers, acting as the proxy a client is configured with, and telling which
// requests shared a connection. Each request gets the reply registered for its request target
// (the path with its query, or the absolute address that a client sends to a proxy), or a
// 404. A connection stays open for further requests unless the client asks to close it.
class CannedHttpServer {
  public:
    struct Seen {
        std::string request_line;  // "GET /path?x=1 HTTP/1.1"
        std::string head;          // request line and headers, CR LF separated
        std::string body;
        int connection = 0;  // counts the accepted connections from 1
        std::string header(const std::string& name) const;  // "" when missing
    };

    CannedHttpServer();
    ~CannedHttpServer();
    CannedHttpServer(const CannedHttpServer&) = delete;
    CannedHttpServer& operator=(const CannedHttpServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:PORT" followed by `path`.
    std::string url(const std::string& path) const;
    // A reply: status line and headers (Content-Length is added) and body.
    void on(const std::string& target, const std::string& status_and_headers,
            const std::string& body = "");
    std::vector<Seen> seen() const;

  private:
    void serve();
    void converse(unsigned long long client, int connection);

    unsigned long long listener_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> replies_;
    std::vector<Seen> seen_;
    std::vector<unsigned long long> clients_;
    std::vector<std::thread> conversations_;
};

}  // namespace quibex::test
