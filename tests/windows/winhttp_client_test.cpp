// The WinHTTP backend's own rules, against a small canned server on loopback: redirects,
// request framing, connection reuse and the user's proxy settings.
#include <gtest/gtest.h>

#include "canned_http_server.h"
#include "http/create_http_client.h"
#include "http/windows/winhttp_client.h"
#include "platform/platform_factory.h"
#include "platform/windows/url_building.h"
#include "registry_sandbox.h"

namespace quibex {
namespace {

using namespace std::chrono_literals;

class WinHttpClientTest : public ::testing::Test {
  protected:
    // Starts each request from an absolute address on the canned server. The limits of five
    // seconds turn a server that does not answer into a failed test instead of a hanging one.
    http::Request request(const std::string& method, const std::string& path) const {
        http::Request r;
        r.method = method;
        r.url = server.url(path);
        r.connect_timeout = 5s;
        r.read_timeout = 5s;
        return r;
    }
    // Declared before the client, so the client is destroyed first, while the server still exists.
    test::CannedHttpServer server;
    http::WinHttpClient client;
};

TEST_F(WinHttpClientTest, RedirectsAreFollowedByTheRulesOrReturned) {
    // The target is relative: next?x=1 seen from /start becomes /next?x=1, which is the path
    // registered on the following line.
    server.on("/start", "HTTP/1.1 302 Found\r\nLocation: next?x=1");
    server.on("/next?x=1", "HTTP/1.1 200 OK\r\nX-Final: yes", "arrived");
    const auto followed = client.send(request("GET", "/start"));
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, "arrived");
    EXPECT_EQ(followed.header("x-final"), "yes") << "the final answer's headers";
    // The Location header of the 302 must not be mixed into the headers of the final answer.
    EXPECT_EQ(followed.header("location"), std::nullopt);

    auto manual = request("GET", "/start");
    manual.follow_redirects = false;
    const auto returned = client.send(manual);
    EXPECT_EQ(returned.status, 302);
    EXPECT_EQ(returned.header("Location"), "next?x=1");
    EXPECT_EQ(client.send(request("HEAD", "/start")).status, 302) << "HEAD is never followed";
}

TEST_F(WinHttpClientTest, MethodAndBodyAfterARedirect) {
    struct Case {
        int status;
        const char* method_after;
        bool body_after;
    };
    // The first three codes turn a POST into a GET and drop its body; 307 and 308 repeat the
    // method and the body unchanged. For 307, the POST to /from307 is followed by a POST to /to307
    // with the same JSON.
    const Case cases[] = {{301, "GET", false},
                          {302, "GET", false},
                          {303, "GET", false},
                          {307, "POST", true},
                          {308, "POST", true}};
    for (const auto& c : cases) {
        const std::string from = "/from" + std::to_string(c.status);
        server.on(from, "HTTP/1.1 " + std::to_string(c.status) +
                            " Moved\r\nLocation: " + server.url("/to" + std::to_string(c.status)));
        server.on("/to" + std::to_string(c.status), "HTTP/1.1 200 OK", "ok");
        auto post = request("POST", from);
        post.json = nlohmann::json{{"Email", "a@b.example"}};
        EXPECT_EQ(client.send(post).status, 200);
        // The last request the server saw is the one made after the redirect.
        const auto last = server.seen().back();
        EXPECT_EQ(last.request_line,
                  std::string(c.method_after) + " /to" + std::to_string(c.status) + " HTTP/1.1");
        EXPECT_EQ(last.body, c.body_after ? R"({"Email":"a@b.example"})" : "") << c.status;
    }
}

TEST_F(WinHttpClientTest, AuthorizationStaysWithTheHostItWasMeantFor) {
    // The same server and port under another host name. The name alone makes the redirect leave
    // the host, and the request can still be inspected here.
    const std::string other_host = "http://localhost:" + std::to_string(server.port());
    server.on("/same", "HTTP/1.1 302 Found\r\nLocation: /landing");
    server.on("/away", "HTTP/1.1 302 Found\r\nLocation: " + other_host + "/landing");
    server.on("/landing", "HTTP/1.1 200 OK");
    for (const auto& [path, kept] : {std::pair{"/same", true}, std::pair{"/away", false}}) {
        auto r = request("GET", path);
        r.headers = {{"Authorization", "Bearer secret"}, {"QZ-FROM-APP", "Vorsel Quibex"}};
        EXPECT_EQ(client.send(r).status, 200);
        const auto landing = server.seen().back();
        // Only Authorization is tied to the host; the application's own header has to arrive in
        // both cases.
        EXPECT_EQ(landing.header("Authorization"), kept ? "Bearer secret" : "") << path;
        EXPECT_EQ(landing.header("QZ-FROM-APP"), "Vorsel Quibex");
    }
}

TEST_F(WinHttpClientTest, EndlessRedirectsStopAfterThirty) {
    server.on("/loop", "HTTP/1.1 302 Found\r\nLocation: /loop");
    try {
        // Must throw; an answer of any kind reaches FAIL.
        client.send(request("GET", "/loop"));
        FAIL() << "answered";
    } catch (const http::TransportError& e) {
        EXPECT_EQ(e.kind_name(), "TooManyRedirects");
    }
    // The first request plus thirty followed redirects. The thirty-first answer is a redirect too
    // and raises the error instead of a further request.
    EXPECT_EQ(server.seen().size(), 31u);
}

TEST_F(WinHttpClientTest, BodiesAndQueriesAreFramedAsServersExpect) {
    server.on("/form", "HTTP/1.1 200 OK");
    auto form = request("POST", "/form");
    // Covers the characters that would break the framing: & and = inside a value, a blank, a
    // letter of two UTF-8 bytes, and an empty value, which keeps its equals sign. In a form a
    // blank becomes %20, while the query further down uses a plus sign.
    form.form = {{"email", "a b&c=d@\xC3\xA9.example"}, {"x", ""}};
    client.send(form);
    auto seen = server.seen().back();
    EXPECT_EQ(seen.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen.body, "email=a%20b%26c%3Dd%40%C3%A9.example&x=");

    server.on("/empty", "HTTP/1.1 204 No Content");
    client.send(request("POST", "/empty"));
    seen = server.seen().back();
    // A POST without a body still has to state its length, as a server might otherwise wait for
    // one or refuse the request.
    EXPECT_EQ(seen.header("Content-Length"), "0") << seen.head;

    // The path is registered in its encoded form, so the expected body comes back only if the
    // client encodes the query exactly like this.
    server.on("/q?guid=a+b%26c&n=%C3%BC", "HTTP/1.1 200 OK", "query ok");
    auto query = request("GET", "/q");
    query.query = {{"guid", "a b&c"}, {"n", "\xC3\xBC"}};
    EXPECT_EQ(client.send(query).body, "query ok") << server.seen().back().request_line;

    auto caller_type = request("POST", "/form");
    caller_type.json = nlohmann::json::array();
    caller_type.headers = {{"Content-Type", "application/vnd.quibex+json"}};
    client.send(caller_type);
    EXPECT_EQ(server.seen().back().header("Content-Type"), "application/vnd.quibex+json")
        << "a caller's header replaces the body's";
}

TEST_F(WinHttpClientTest, ConnectionsAreKeptOnlyWhenAsked) {
    server.on("/a", "HTTP/1.1 200 OK", "a");
    for (bool keep : {false, true}) {
        http::ClientOptions options;
        options.keep_alive = keep;
        options.user_agent = "Vorsel Quibex/1.1.1";
        auto made = http::create_http_client(options);
        // The server's list keeps growing over both rounds, so the requests of a round are found
        // from this offset: 0 and 1 in the first, 2 and 3 in the second.
        const std::size_t before = server.seen().size();
        made->send(request("GET", "/a"));
        made->send(request("GET", "/a"));
        const auto seen = server.seen();
        // Has to be fatal, because the lines below index into the list.
        ASSERT_EQ(seen.size(), before + 2);
        EXPECT_EQ(seen[before].connection == seen[before + 1].connection, keep);
        EXPECT_EQ(seen[before].header("User-Agent"), "Vorsel Quibex/1.1.1");
    }
}

// The connection settings record as Windows stores it: a version, a change counter, the
// flags (1 direct, 2 fixed proxy, 4 script, 8 detection), then the proxy, the bypass list and
// the script address, each as a length and its bytes.
std::string settings_record(const std::string& proxy, const std::string& bypass) {
    std::string bytes;
    auto add_dword = [&](std::uint32_t value) {
        // Lowest byte first, independent of the machine's own byte order: 0x46 is written as 46 00
        // 00 00.
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    auto add_text = [&](const std::string& text) {
        // The length counts bytes and no terminator follows the text: "<local>" gives 07 00 00 00
        // and then its seven characters.
        add_dword(static_cast<std::uint32_t>(text.size()));
        bytes += text;
    };
    add_dword(0x46);
    add_dword(1);
    // Direct and fixed proxy together make 3. The script flag stays off, and so the script address
    // is written as a bare length of zero.
    add_dword(0x1 | 0x2);
    add_text(proxy);
    add_text(bypass);
    add_text("");
    bytes.append(32, '\0');
    return bytes;
}

TEST_F(WinHttpClientTest, TheUsersProxySettingsAreHonoured) {
    test::RegistrySandbox registry;
    const std::string proxy = "127.0.0.1:" + std::to_string(server.port());
    // The fixture built the client before this value was written, so the test passes only if the
    // settings are read after construction.
    registry.set_binary(
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections",
        L"DefaultConnectionSettings", settings_record(proxy, "<local>"));
    // Some clients name the default port in the address they send to a proxy.
    for (const char* target : {"http://quibex-proxy-test.invalid/via/proxy?x=1",
                               "http://quibex-proxy-test.invalid:80/via/proxy?x=1"}) {
        server.on(target, "HTTP/1.1 200 OK", "proxied");
    }
    // Built by hand because the fixture's helper would address the canned server itself. Names
    // under .invalid never resolve, so a 200 can only have come through the proxy.
    http::Request r;
    r.url = "http://quibex-proxy-test.invalid/via/proxy?x=1";
    r.connect_timeout = 5s;
    r.read_timeout = 5s;
    const auto response = client.send(r);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "proxied");
    const std::string line = server.seen().back().request_line;
    // A request to a proxy carries the whole address in its first line. The start and the end are
    // checked separately, so that a :80 between them is accepted.
    EXPECT_EQ(line.rfind("GET http://quibex-proxy-test.invalid", 0), 0u) << line;
    EXPECT_NE(line.find("/via/proxy?x=1 HTTP/1.1"), std::string::npos) << line;
}

TEST(UrlBuildingTest, QueriesAndRedirectTargets) {
    EXPECT_EQ(http::append_query("http://h/p", {{"a", "1 2"}, {"b", "x&y=z"}}),
              "http://h/p?a=1+2&b=x%26y%3Dz");
    // A present query is continued with & and the addition goes before the fragment, which has to
    // stay last. In the next case a bare question mark at the end gets no & after it.
    EXPECT_EQ(http::append_query("http://h/p?k=v#top", {{"a", ""}}), "http://h/p?k=v&a=#top");
    EXPECT_EQ(http::append_query("http://h/p?", {{"a", "~._-"}}), "http://h/p?a=~._-");
    struct Case {
        const char* location;
        const char* expected;
    };
    const Case cases[] = {
        {"https://other.example/x", "https://other.example/x"},
        {"//cdn.example/y", "http://cdn.example/y"},
        {"/abs?q=1", "http://h:8080/abs?q=1"},
        {"rel", "http://h:8080/dir/rel"},
        {"?only=query", "http://h:8080/dir/page?only=query"},
        {"", "http://h:8080/dir/page?old=1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(http::resolve_location("http://h:8080/dir/page?old=1#frag", c.location),
                  c.expected)
            << c.location;
    }
}

}  // namespace
}  // namespace quibex
