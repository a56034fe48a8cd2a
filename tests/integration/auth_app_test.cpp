/*
 * Runs AuthApp against a DevServer and checks token validation, the profile download tied to it,
 * the start and polling of an activation, and the choice of error texts. Tests prepare the
 * service's answers with server.script() or by changing the server's state, call AuthApp, then
 * compare the result with the config store, the files on disk and the recorded requests. use_url()
 * replaces both the configuration and the AuthApp built on it, so tokens and settings are stored
 * after that call. The last test uses no service and feeds response bodies straight to the text
 * extraction.
 */
#include <gtest/gtest.h>

#include "auth/auth_app.h"
#include "devserver.h"
#include "log_capture.h"
#include "test_config.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::DevServer;

// Google Test builds a new fixture object for each test, so scripted answers, recorded requests
// and the temporary directory do not carry over from one test to the next.
class AuthAppTest : public ::testing::Test {
  protected:
    void SetUp() override { use_url(server.base_url()); }
    // config is assigned first because the AuthApp and its service client are both built from the
    // new config.store.
    void use_url(const std::string& url) {
        config = test::make_test_config(tmp.path(), "[SETTINGS]\nupload_url = " + url + "\n");
        auth = std::make_unique<AuthApp>(config.store, make_service_client(config.store));
    }
    // An empty string is how the tests get a store without a token.
    void store_token(const std::string& token) {
        config.store->set_token(token);
        config.store->save_config();
    }
    std::string token() const { return config.store->token(); }
    // Matches the end of the path, so whatever base path the upload_url adds in front does not
    // matter. The length test comes first because path.size() - suffix.size() is unsigned and
    // would wrap round for a shorter path.
    int calls_to(const std::string& suffix) {
        int n = 0;
        for (const auto& r : server.requests()) {
            const auto path = r["path"].get<std::string>();
            if (path.size() >= suffix.size() &&
                path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
                ++n;
        }
        return n;
    }
    fs::path profiles() const {
        return config.store->user_config_file().parent_path() / "profiles.xml";
    }

    // Members are destroyed in reverse order: auth goes first, then the configuration and the
    // server, and the temporary directory last.
    test::TempDir tmp;
    DevServer server;
    test::TestConfig config;
    std::unique_ptr<AuthApp> auth;
};

TEST_F(AuthAppTest, ValidationOutcomesByStatus) {
    struct Case {
        std::optional<int> status;  // nothing: the server's own answer
        bool with_token;
        // Going by the table, first tells whether the service gave a usable answer about the
        // token, second whether the token still counts as good.
        std::pair<bool, bool> result;
        bool token_kept;
    };
    // 401 and 403 are verdicts on the token: it is refused and dropped. 404, 429 and 503 say
    // nothing about it, so it is kept and still counts as good. The two rows without a token
    // differ just in the status, yet first changes from false to true, so the service's answer
    // matters even when there is no token to check.
    const Case cases[] = {
        {std::nullopt, true, {true, true}, true}, {401, true, {true, false}, false},
        {403, true, {true, false}, false},        {404, true, {false, true}, true},
        {429, true, {false, true}, true},         {503, true, {false, true}, true},
        {503, false, {false, false}, true},       {std::nullopt, false, {true, false}, true},
    };
    for (const auto& c : cases) {
        // Stored anew for every row, because the 401 and 403 rows empty the store.
        store_token(c.with_token ? server.create_token() : "");
        if (c.status)
            server.script("validate", json::array({{{"status", *c.status}}}));
        EXPECT_EQ(auth->validate_token(), c.result)
            << c.status.value_or(200) << " token=" << c.with_token;
        // Rows without a token expect an empty one whatever token_kept says.
        EXPECT_EQ(!token().empty(), c.with_token && c.token_kept) << c.status.value_or(200);
        EXPECT_EQ(config.tokens->token() == token(), true)
            << "the saved token follows the document";
    }
}

TEST_F(AuthAppTest, UnreachableOrUnconfiguredService) {
    store_token("some-token");
    use_url("http://127.0.0.1:1/uploadservicetest");
    // Stored again because use_url() has just put a new configuration in place.
    store_token("some-token");
    // A token outlives an unreachable service: no answer, but it still counts as good.
    EXPECT_EQ(auth->validate_token(), std::make_pair(false, true));
    store_token("");
    EXPECT_EQ(auth->validate_token(), std::make_pair(false, false));

    // Back to the reachable server, so that the blank upload_url alone explains the results below.
    use_url(server.base_url());
    config.store->set(key::upload_url, "");
    store_token("some-token");
    EXPECT_EQ(auth->validate_token(), std::make_pair(false, false));
    EXPECT_EQ(auth->initiate_auth("a@b.org").error, "Authentication Failed");
    // Covers the whole test, since the calls further up went to a different address.
    EXPECT_TRUE(server.requests().empty()) << "nothing is sent without an upload_url";
}

TEST_F(AuthAppTest, ProfileDownloadFollowsTheTimeStamp) {
    store_token(server.create_token());
    server.set_profile("ts-1", "<profiles>one</profiles>");
    EXPECT_EQ(auth->validate_token(), std::make_pair(true, true));
    EXPECT_EQ(test::read_file(profiles()), "<profiles>one</profiles>");
    EXPECT_EQ(config.store->get(key::profile_time_stamp, ""), "ts-1");

    EXPECT_EQ(auth->validate_token(), std::make_pair(true, true));
    EXPECT_EQ(calls_to("/api/configuration/profiles"), 1) << "unchanged stamp: no download";

    // The new stamp is a number this time, and the scripted 500 hits the download, not the
    // validation, which therefore still reports success.
    server.set_profile(1700000000, "<profiles>two</profiles>");
    server.script("profiles", json::array({{{"status", 500}}}));
    EXPECT_EQ(auth->validate_token(), std::make_pair(true, true));
    EXPECT_EQ(config.store->get(key::profile_time_stamp, ""), "ts-1")
        << "failed download keeps the old stamp";

    // Because the old stamp was kept, it still differs from the server's, and this validation
    // tries the download again.
    EXPECT_EQ(auth->validate_token(), std::make_pair(true, true));
    EXPECT_EQ(config.store->get(key::profile_time_stamp, ""), "1700000000")
        << "numbers are kept as text";
    EXPECT_EQ(test::read_file(profiles()), "<profiles>two</profiles>");
}

TEST_F(AuthAppTest, InitiateAndPollAgainstTheService) {
    const auto started = auth->initiate_auth("user@example.org");
    ASSERT_TRUE(started.success) << started.error.value_or("");
    // The assertion above ends the test on failure, so activation_id is not dereferenced after a
    // failed start.
    const std::string guid = *started.activation_id;

    EXPECT_EQ(auth->poll_token(guid).status, "pending") << "400 'not yet completed' is pending";
    server.approve(guid);
    const auto polled = auth->poll_token(guid);
    ASSERT_EQ(polled.status, "success");
    ASSERT_TRUE(polled.token.has_value());

    test::LogCapture log;
    const auto saved = auth->save_and_validate_token(*polled.token, "user@example.org");
    EXPECT_TRUE(saved.validated);
    EXPECT_EQ(config.tokens->token(), *polled.token);
    EXPECT_EQ(config.store->get(key::email, ""), "user@example.org");
    EXPECT_EQ(log.text().find(*polled.token), std::string::npos)
        << "the token never reaches the log";
    EXPECT_EQ(log.text().find(guid), std::string::npos) << "nor does the activation identifier";
    // Shows that the capture did receive the validation's log line; on an empty log the two checks
    // above would pass without proving anything.
    EXPECT_NE(log.text().find("Token validation succeeded (length="), std::string::npos);
}

TEST_F(AuthAppTest, ScriptedInitiateAndPollAnswers) {
    // Sits on the length limit for showing a plain body: 160 characters fall back to the general
    // text, while substr(1) leaves 159, which are shown as they are.
    const std::string long_text(160, 'x');
    struct InitiateCase {
        json entry;
        std::optional<std::string> error;
    };
    // A 200 is not enough for success: an empty activationGuid or a body that is not JSON also
    // fails the start.
    const InitiateCase initiate_cases[] = {
        {{{"status", 200}, {"body", R"({"activationGuid": ""})"}}, "Invalid Response"},
        {{{"status", 200}, {"body", "not json"}}, "Invalid Response"},
        {{{"status", 400}, {"body", R"({"message": "Unknown address"})"}}, "Unknown address"},
        {{{"status", 429}, {"body", "Too many attempts for this address"}},
         "Too many attempts. Please wait and try again."},
        {{{"status", 500}, {"body", long_text}}, "Authentication Failed"},
        {{{"status", 500}, {"body", long_text.substr(1)}}, long_text.substr(1)},
    };
    for (const auto& c : initiate_cases) {
        server.script("initiate", json::array({c.entry}));
        const auto result = auth->initiate_auth("a@b.org");
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.error, c.error) << c.entry.dump();
    }

    struct PollCase {
        json entry;
        std::string status;
        std::optional<std::string> error;
    };
    // A 400 can mean two things, and its text decides: the "not yet completed" wording keeps the
    // poll pending even when capitalised, other text ends in an error. A 200 without a token is
    // pending too.
    const PollCase poll_cases[] = {
        {{{"status", 400}, {"body", R"({"error": "Activation Not Yet Completed"})"}},
         "pending",
         std::nullopt},
        {{{"status", 400}, {"body", R"({"detail": "Link expired"})"}}, "error", "Link expired"},
        {{{"status", 429}}, "rate_limit", "Too many attempts. Cooling down..."},
        {{{"status", 404}, {"body", ""}}, "error", "Authentication Error"},
        {{{"status", 200}, {"body", R"({"other": 1})"}}, "pending", std::nullopt},
    };
    for (const auto& c : poll_cases) {
        server.script("token", json::array({c.entry}));
        const auto result = auth->poll_token("some-guid");
        EXPECT_EQ(result.status, c.status) << c.entry.dump();
        EXPECT_EQ(result.error, c.error) << c.entry.dump();
    }

    use_url("http://127.0.0.1:1/uploadservicetest");
    // A failed connection yields this identifier instead of a readable sentence.
    EXPECT_EQ(auth->initiate_auth("a@b.org").error, "auth_error_network");
    EXPECT_EQ(auth->poll_token("g").error, "auth_error_network");
}

TEST(ExtractErrorMessage, MembersThenShortPlainText) {
    struct Case {
        std::string body;
        std::optional<std::string> message;
    };
    // "message" wins over the other two members, and a member that is not a string is passed over.
    // JSON without a known member is treated like plain text: trimmed, dropped when blank or 160
    // characters and longer. The "too many attempts" wording is found in either case and replaced
    // by a fixed sentence.
    const Case cases[] = {
        {R"({"detail": "d", "error": "e", "message": "m"})", "m"},
        {R"({"error": 5, "detail": "d"})", "d"},
        {R"({"other": "x"})", R"({"other": "x"})"},
        {"   ", std::nullopt},
        {"  plain words  ", "plain words"},
        {std::string(159, 'a'), std::string(159, 'a')},
        {std::string(160, 'a'), std::nullopt},
        {"TOO MANY login ATTEMPTS", "Too many attempts. Please wait and try again."},
    };
    for (const auto& c : cases) {
        http::Response response;
        response.body = c.body;
        EXPECT_EQ(AuthApp::extract_error_message(response), c.message) << c.body;
    }
}

}  // namespace
}  // namespace quibex
