/*
 * Looks at the requests themselves rather than at their results. A recording HTTP client takes the
 * place of the network, the update client runs a check or a download against it, and the test then
 * reads the last request: address, timeouts, certificate settings and headers. Both runs answer
 * with a redirect whose target would succeed, so following it would change the outcome as well as
 * the flag.
 */
#include <gtest/gtest.h>

#include <string>

#include "update_fixture.h"

namespace quibex {
namespace {

using namespace std::chrono_literals;

// Answers every request with one status and body, streamed through on_body_chunk when the
// request asks for it, and keeps the last request for inspection. A redirect is followed the
// way a backend does when the request allows it: the target's manifest comes back instead.
class RecordingHttpClient final : public http::HttpClient {
  public:
    http::Response send(const http::Request& request) override {
        // Copied before anything can throw, so an aborted transfer can still be inspected.
        last = request;
        http::Response response;
        response.status = status;
        std::string payload = body;
        if (status == 302 && request.follow_redirects) {
            response.status = 200;
            payload = redirect_target_body;
        }
        if (request.on_body_chunk) {
            // Hands over the whole payload as one chunk. A receiver that returns false stops the
            // transfer, which becomes a TransportError; an empty payload is not announced at all.
            if (!payload.empty() && !request.on_body_chunk(payload.data(), payload.size()))
                throw http::TransportError("Aborted", "aborted by the receiver");
        } else {
            response.body = payload;
        }
        return response;
    }
    int status = 200;
    std::string body;
    std::string redirect_target_body;
    http::Request last;
};

class RequestSettings : public test::UpdateClientTest {
  protected:
    UpdateClientOptions recorded_options() {
        auto o = options();
        o.release_host = ReleaseHost{"release.test", 8443, std::filesystem::path("/ca.pem")};
        o.http_client = http;
        return o;
    }
    // Shared, so the test can still read last while the client holds the same object. The member
    // has the name of the namespace, but http::Request still finds the namespace, since a name
    // before :: is looked up among namespaces and types only.
    std::shared_ptr<RecordingHttpClient> http = std::make_shared<RecordingHttpClient>();
};

TEST_F(RequestSettings, TheManifestIsFetchedVerifiedWithoutRedirectsOrCommonHeaders) {
    auto client = make_client(recorded_options());
    http->status = 302;
    // A valid list with a newer version: if the redirect were followed, the check would succeed
    // and reach ADD_FAILURE.
    http->redirect_target_body =
        "Quibex_Windows: https://release.test/software/Vorsel-Quibex-Setup-v9.0.0.exe\n";
    try {
        client->check_for_updates();
        ADD_FAILURE() << "followed the redirect";
    } catch (const UpdateError& e) {
        EXPECT_STREQ(e.what(), "Update manifest returned HTTP 302");
    }
    // Refers to the client's own copy, which the next request would overwrite.
    const http::Request& sent = http->last;
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.url, "https://release.test:8443/software/Latest_Versions.txt");
    EXPECT_FALSE(sent.follow_redirects);
    EXPECT_TRUE(sent.verify);
    EXPECT_EQ(sent.ca_file, std::filesystem::path("/ca.pem"));
    EXPECT_EQ(sent.connect_timeout, 5s);
    EXPECT_EQ(sent.read_timeout, 15s);
    EXPECT_TRUE(sent.headers.empty());
    EXPECT_TRUE(sent.query.empty());
}

TEST_F(RequestSettings, TheInstallerIsFetchedVerifiedWithoutRedirectsFromItsOwnPath) {
    auto client = make_client(recorded_options());
    http->status = 302;
    http->redirect_target_body = "MZ";
    // Without a checksum the two bytes of the target could pass as an installer, so the empty
    // result depends on the refused 302.
    EXPECT_EQ(client->download_update("Vorsel-Quibex-Setup-v9.0.0-RC1.exe", std::nullopt),
              std::nullopt);
    const http::Request& sent = http->last;
    EXPECT_EQ(sent.url, "https://release.test:8443/software/Vorsel-Quibex-Setup-v9.0.0-RC1.exe");
    EXPECT_FALSE(sent.follow_redirects);
    EXPECT_TRUE(sent.verify);
    EXPECT_EQ(sent.ca_file, std::filesystem::path("/ca.pem"));
    // Longer limits than the 5 s and 15 s of the manifest, which is a small text.
    EXPECT_EQ(sent.connect_timeout, 30s);
    EXPECT_EQ(sent.read_timeout, 300s);
    EXPECT_TRUE(sent.headers.empty());
    EXPECT_TRUE(leftovers().empty());
}

TEST(ReleaseHostAddress, ThePortAppearsOnlyWhenItIsNot443) {
    const ReleaseHost production;
    EXPECT_EQ(production.manifest_url(),
              "https://" + std::string(RELEASE_HOST) + "/software/Latest_Versions.txt");
    EXPECT_EQ(production.connection_url(MANIFEST_PATH), production.manifest_url());
    // The inner parentheses are needed: the preprocessor does not treat braces as grouping and
    // would split the macro's arguments at their commas.
    EXPECT_EQ((ReleaseHost{"127.0.0.1", 8443, std::nullopt}).connection_url("/software/a.exe"),
              "https://127.0.0.1:8443/software/a.exe");
}

}  // namespace
}  // namespace quibex
