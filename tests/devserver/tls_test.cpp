/*
 * Checks the dev server over HTTPS with a certificate authority that it generates itself: clients
 * given that CA connect by address and by name, others refuse, and the CA outlives a restart. The
 * curl requests go to the validate endpoint with the fixture's token, so a 200 means that both the
 * certificate and the token were accepted.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <sys/stat.h>

#include "curl_command.h"
#include "devserver.h"
#include "temp_dir.h"

namespace quibex::test {
namespace {

class Tls : public testing::Test {
  protected:
    CurlResult validate(const std::string& url_root, std::vector<std::string> extra) {
        auto args = client_headers(token);
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(url_root + server.base_path() + "/api/auth/validate");
        return run_curl(args);
    }

    std::string localhost_root() const {
        return "https://localhost:" + std::to_string(server.port());
    }

    static DevServer::Options with_tls() {
        DevServer::Options options;
        options.tls = true;
        return options;
    }

    DevServer server{with_tls()};
    std::string token = server.create_token();
};

TEST_F(Tls, ServesHttpsThatVerifiesAgainstTheGeneratedCaForIpAndName) {
    // rfind at position 0 tests for a prefix. It makes sure that the first request below covers
    // the IP address, as the second covers the name.
    ASSERT_EQ(server.root_url().rfind("https://127.0.0.1:", 0), 0u);
    EXPECT_EQ(validate(server.root_url(), {"--cacert", server.ca_file().string()}).status, 200);
    // --resolve: the name must be checked against the certificate without depending on how
    // this machine resolves "localhost".
    const auto resolve = "localhost:" + std::to_string(server.port()) + ":127.0.0.1";
    EXPECT_EQ(
        validate(localhost_root(), {"--cacert", server.ca_file().string(), "--resolve", resolve})
            .status,
        200);
}

TEST_F(Tls, UntrustingClientsRefuseTheCertificate) {
    // Without --cacert curl uses its default trust store, which does not hold the generated CA.
    // The handshake fails before any HTTP answer, hence status 0.
    const auto result = validate(server.root_url(), {});
    EXPECT_EQ(result.exit_code, 60);  // curl: peer certificate cannot be authenticated
    EXPECT_EQ(result.status, 0);

    httplib::Client plain(server.root_url());
    plain.set_ca_cert_path("/nonexistent/ca.pem");
    EXPECT_FALSE(plain.Get("/__control/requests"));
}

TEST_F(Tls, KeysArePrivateAndTheCaIsReusedAfterRestart) {
    const auto tls_dir = server.ca_file().parent_path();
    for (const auto* key : {"ca.key", "server.key"}) {
        struct stat info {};
        ASSERT_EQ(::stat((tls_dir / key).c_str(), &info), 0);
        // The mask drops the file type bits and leaves the permissions: read and write for the
        // owner alone.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << key;
    }
    // Keeps the content, not the path, since a new CA could be written to the same file.
    const auto ca = read_file(server.ca_file());

    server.restart();

    EXPECT_EQ(read_file(server.ca_file()), ca);
    // Asks for the URL again in case the port changed. The token made before the restart must
    // still be accepted too.
    EXPECT_EQ(validate(server.root_url(), {"--cacert", server.ca_file().string()}).status, 200);
}

}  // namespace
}  // namespace quibex::test
