#include <gtest/gtest.h>

#include <algorithm>

#include "common/sha256.h"
#include "devserver.h"
#include "http/safe_url.h"
#include "log_capture.h"
#include "service/service_client.h"
#include "test_config.h"

namespace quibex {
namespace {

using test::DevServer;

class LoggedRequestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        token = server.create_token();
        config = test::make_test_config(tmp.path(),
                                        "[SETTINGS]\nupload_url = " + server.base_url() + "\n");
        config.store->set_token("  " + token + "  ");
        service = make_service_client(config.store);
    }

    std::string validate_url() const { return server.base_url() + "/api/auth/validate"; }

    test::TempDir tmp;
    DevServer server;
    std::string token;
    test::TestConfig config;
    std::shared_ptr<ServiceClient> service;
};

TEST_F(LoggedRequestTest, SendsCommonHeadersWithTheCallersOnTop) {
    EXPECT_EQ(service->request("get", validate_url()).status, 200) << "stored token, trimmed";

    RequestOptions other;
    other.headers = {{"authorization", "Bearer not-a-known-token"}};
    EXPECT_EQ(service->request("GET", validate_url(), other).status, 401)
        << "the caller's header replaces the common one";

    config.store->set_token("   ");
    EXPECT_EQ(service->request("GET", validate_url()).status, 401);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(requests[0]["authorization"].get<bool>());
    EXPECT_FALSE(requests[2]["authorization"].get<bool>())
        << "a blank token sends no Authorization";
    EXPECT_EQ(requests[0]["app"], "Vorsel Quibex");
    EXPECT_EQ(requests[0]["device_id"].get<std::string>().size(), 64u);
    EXPECT_EQ(requests[0]["device_id"], requests[1]["device_id"])
        << "the same device on every call";
}

TEST_F(LoggedRequestTest, EveryStatusIsReturnedAndLoggedWithoutSecrets) {
    server.script("validate",
                  nlohmann::json::array({{{"status", 500}}, {{"status", 404}}, {{"status", 201}}}));
    test::LogCapture log;
    const std::string url = "http://user:pass@127.0.0.1:" + std::to_string(server.port()) +
                            server.base_path() + "/api/auth/validate?guid=SECRET#frag";
    for (int expected : {500, 404, 201})
        EXPECT_EQ(service->request("Get", url).status, expected);

    const std::string text = log.text();
    EXPECT_NE(text.find("HTTP GET http://127.0.0.1" + server.base_path() +
                        "/api/auth/validate -> 500 in "),
              std::string::npos)
        << text;
    const std::vector<std::string> secrets{"SECRET", "user", "pass", "frag",
                                           std::to_string(server.port())};
    for (const auto& secret : secrets) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << " leaked into: " << text;
    }
}

TEST_F(LoggedRequestTest, UnknownMethodSendsNothing) {
    test::LogCapture log;
    try {
        service->request("FETCH", validate_url());
        FAIL() << "accepted an unknown method";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Unsupported HTTP method: FETCH");
    }
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(log.text(), "");
}

TEST_F(LoggedRequestTest, TransportFailuresAreRaisedWithTheirKind) {
    DevServer::Options tls_options;
    tls_options.tls = true;
    DevServer tls(tls_options);
    server.script("validate", nlohmann::json::array({{{"delay_ms", 2500}}}));
    struct Case {
        std::string url;
        std::string kind;
    };
    const Case cases[] = {
        {"http://127.0.0.1:1/nothing-listens", "ConnectionError"},
        {validate_url(), "ReadTimeout"},
        {tls.base_url() + "/api/auth/validate", "SSLError"},
        {"http://exa mple.com/x", "InvalidURL"},
    };
    for (const auto& c : cases) {
        test::LogCapture log;
        RequestOptions options;
        options.read_timeout = std::chrono::seconds(1);
        try {
            service->request("GET", c.url, options);
            ADD_FAILURE() << c.url << " answered";
        } catch (const http::TransportError& e) {
            EXPECT_EQ(e.kind_name(), c.kind) << c.url << ": " << e.what();
            EXPECT_NE(log.text().find("HTTP GET failed after "), std::string::npos);
            EXPECT_NE(log.text().find("ms (" + c.kind + ")"), std::string::npos) << log.text();
        }
    }
}

// The digest of each file part comes from the read that sent it (an empty file too); progress
// climbs to the whole body.
TEST_F(LoggedRequestTest, FilePartsAreHashedWhileTheyAreSent) {
    struct Case {
        const char* name;
        std::string content;
    };
    const std::vector<Case> cases{{"empty.dx_", ""},
                                  {"one.pdf", "%PDF-1.4 x"},
                                  {"chunks.pdf", std::string(300 * 1024 + 7, 'q')}};
    RequestOptions options;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        test::write_file(tmp.path() / cases[i].name, cases[i].content);
        options.form.emplace_back("Files[" + std::to_string(i) + "].RelativeFolderPath",
                                  "ToVorsel");
        options.form.emplace_back("files[" + std::to_string(i) + "].Type", "ToVorsel");
        options.files.push_back({"Files[" + std::to_string(i) + "].File",
                                 tmp.path() / cases[i].name, cases[i].name,
                                 "application/octet-stream"});
    }
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
    options.on_upload_progress = [&](std::uint64_t sent, std::uint64_t total) {
        progress.emplace_back(sent, total);
    };
    const auto response =
        service->request("POST", server.base_url() + "/api/upload/multiple", options);
    ASSERT_EQ(response.status, 200) << response.body;
    ASSERT_EQ(response.file_sha256.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(response.file_sha256[i], sha256_hex(cases[i].content)) << cases[i].name;
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().first, progress.back().second);
    EXPECT_GT(progress.back().second, 300u * 1024u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

// A service that takes the first megabytes of an upload and then stops reading: the quiet spell
// is a read time-out although bytes flowed before it (and the service answers later on).
TEST_F(LoggedRequestTest, AStallAfterAFastStartIsAReadTimeout) {
    const auto file = tmp.path() / "large.pdf";
    test::write_file(file, "");
    std::filesystem::resize_file(file, 64 << 20);
    server.script("upload", nlohmann::json::array({{{"stall_ms", 4000}}}));
    RequestOptions options;
    options.read_timeout = std::chrono::seconds(1);
    options.form = {{"relative_folder_path", "ToVorsel"}};
    options.files = {{"files", file, "large.pdf", "application/pdf"}};
    try {
        service->request("POST", server.base_url() + "/api/upload/multiple", options);
        ADD_FAILURE() << "the upload waited out the stall";
    } catch (const http::TransportError& e) {
        EXPECT_EQ(e.kind_name(), "ReadTimeout") << e.what();
    }
}

TEST(SafeUrl, DropsQueryFragmentCredentialsAndPort) {
    struct Case {
        const char* url;
        const char* safe;
    };
    for (auto c :
         {Case{"https://User:Pw@Upload.Example.COM:8443/a/b?token=x#y",
               "https://upload.example.com/a/b"},
          Case{"http://[::1]:8080/p?q", "http://[::1]/p"}, Case{"https://host", "https://host"}}) {
        EXPECT_EQ(http::safe_url(c.url), c.safe);
    }
}

}  // namespace
}  // namespace quibex
