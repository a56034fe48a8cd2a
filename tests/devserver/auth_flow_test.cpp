/*
 * Tests the sign-in API of the development server over HTTP. The fixture owns a server, so each
 * test starts with one of its own. The usual path is initiate, which returns an activation guid,
 * then a confirmation through the activation page or the control API, then poll, which hands out
 * the token for the other calls. The remaining tests cover refused input, profile data, a restart
 * and a different base path.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <regex>

#include "devserver.h"
#include "temp_dir.h"

namespace quibex::test {
namespace {

using nlohmann::json;

class AuthFlow : public testing::Test {
  protected:
    explicit AuthFlow(DevServer::Options options = {}) : server(std::move(options)) {}

    std::string api(const std::string& path) const { return server.base_path() + path; }

    httplib::Result get(const std::string& path, const std::string& token = "") {
        httplib::Headers headers;
        // With no token the header is left out altogether, which lets tests check requests that
        // carry no credentials.
        if (!token.empty())
            headers.emplace("Authorization", "Bearer " + token);
        return server.client()->Get(path.c_str(), headers);
    }

    httplib::Result post(const std::string& path, const std::string& body,
                         const std::string& token = "") {
        httplib::Headers headers;
        if (!token.empty())
            headers.emplace("Authorization", "Bearer " + token);
        return server.client()->Post(path.c_str(), headers, body, "application/json");
    }

    // Starts a sign-in and returns its guid. The Email key has a capital E, and a test below
    // expects the lower-case spelling to be refused.
    std::string initiate(const std::string& email) {
        const auto result = post(api("/api/auth/initiate"), json{{"Email", email}}.dump());
        EXPECT_TRUE(result);
        EXPECT_EQ(result->status, 200);
        return json::parse(result->body)["activationGuid"].get<std::string>();
    }

    httplib::Result poll(const std::string& guid) {
        return get(api("/api/auth/token?guid=") + guid);
    }

    DevServer server;
};

// Gives an empty string when the JSON object has no message, so callers can test for its presence
// with empty().
std::string message_of(const httplib::Result& result) {
    return json::parse(result->body, nullptr, false).value("message", "");
}

TEST_F(AuthFlow, SignInByActivationLinkThenValidateAndSignOut) {
    const auto guid = initiate("user@example.com");
    // The shape of a version 4 UUID: the third group starts with 4 and the fourth with 8, 9, a or
    // b.
    EXPECT_TRUE(std::regex_match(
        guid, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    const auto link = server.root_url() + "/activate/" + guid;
    const auto announcement = "activation link for user@example.com: " + link + "\n";
    EXPECT_NE(read_file(server.data_dir() / "activations.log").find(announcement),
              std::string::npos);

    // Nobody has opened the link yet, so the poll is refused with the text that marks a pending
    // sign-in.
    const auto pending = poll(guid);
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->status, 400);
    EXPECT_NE(message_of(pending).find("not yet completed"), std::string::npos);

    // Opening the page is what confirms the activation; the poll after it succeeds with no other
    // step.
    const auto page = get("/activate/" + guid);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("user@example.com"), std::string::npos);

    const auto issued = poll(guid);
    ASSERT_TRUE(issued);
    ASSERT_EQ(issued->status, 200);
    const auto token = json::parse(issued->body)["token"].get<std::string>();
    EXPECT_TRUE(std::regex_match(token, std::regex("[0-9a-f]{64}")));
    // Polling again answers the same token, not a new one.
    EXPECT_EQ(json::parse(poll(guid)->body)["token"], token);

    const auto valid = get(api("/api/auth/validate"), token);
    ASSERT_TRUE(valid);
    EXPECT_EQ(valid->status, 200);
    EXPECT_TRUE(json::parse(valid->body).contains("profileTimeStamp"));

    // Signing out ends the token: validation and a second sign-out with it must both answer 401.
    const auto signed_out = post(api("/api/sessions/deactivate"), "", token);
    ASSERT_TRUE(signed_out);
    EXPECT_EQ(signed_out->status, 204);
    EXPECT_EQ(get(api("/api/auth/validate"), token)->status, 401);
    EXPECT_EQ(post(api("/api/sessions/deactivate"), "", token)->status, 401);
    // The link went to stdout as well, for a person running the server by hand.
    EXPECT_NE(server.output().find(announcement), std::string::npos);
}

TEST_F(AuthFlow, ControlApiListsAndApprovesActivations) {
    const auto guid = initiate("someone@example.com");
    auto list = server.activations();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["guid"], guid);
    EXPECT_EQ(list[0]["email"], "someone@example.com");
    EXPECT_EQ(list[0]["link"], server.root_url() + "/activate/" + guid);
    EXPECT_EQ(list[0]["confirmed"], false);

    // Confirms through the control API, in place of opening the activation page.
    server.approve(guid);

    EXPECT_EQ(server.activations()[0]["confirmed"], true);
    const auto issued = poll(guid);
    ASSERT_EQ(issued->status, 200);
    const auto token = json::parse(issued->body)["token"].get<std::string>();
    EXPECT_EQ(json::parse(get(api("/api/auth/validate"), token)->body)["email"],
              "someone@example.com");
}

class AutoApprovedAuthFlow : public AuthFlow {
  protected:
    AutoApprovedAuthFlow() : AuthFlow(auto_approving()) {}

    // Static because it runs to produce the base class's argument, before there is a constructed
    // fixture to call it on.
    static DevServer::Options auto_approving() {
        DevServer::Options options;
        options.auto_approve = true;
        return options;
    }
};

TEST_F(AutoApprovedAuthFlow, TokenIsReadyAtTheFirstPoll) {
    const auto issued = poll(initiate("auto@example.com"));
    ASSERT_TRUE(issued);
    EXPECT_EQ(issued->status, 200);
    EXPECT_TRUE(json::parse(issued->body).contains("token"));
}

TEST_F(AuthFlow, InitiateRefusesRequestsWithoutAnEmail) {
    // In turn: no field, wrong case in the name, a value without @, a number instead of text, and
    // a body that is not JSON.
    const std::string bodies[] = {"{}", R"({"email": "lower@example.com"})",
                                  R"({"Email": "no-at-sign"})", R"({"Email": 5})", "not json"};
    for (const auto& body : bodies) {
        const auto result = post(api("/api/auth/initiate"), body);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400) << body;
        EXPECT_FALSE(message_of(result).empty()) << body;
    }
    // A refused request must not leave an activation behind.
    EXPECT_EQ(server.activations(), json::array());
}

TEST_F(AuthFlow, TokenPollErrorsAreNotMistakenForPending) {
    const auto missing = get(api("/api/auth/token"));
    EXPECT_EQ(missing->status, 400);
    const auto unknown = poll("00000000-0000-4000-8000-000000000000");
    EXPECT_EQ(unknown->status, 404);
    // A missing guid answers 400 just as a pending one does, so only the message can tell a client
    // that waiting is pointless.
    for (const auto* result : {&missing, &unknown}) {
        EXPECT_FALSE(message_of(*result).empty());
        EXPECT_EQ(message_of(*result).find("not yet completed"), std::string::npos);
    }
    EXPECT_EQ(get("/activate/unknown-guid")->status, 404);
}

TEST_F(AuthFlow, ProfileSettingsReachValidateAndProfiles) {
    const auto token = server.create_token();
    server.set_profile(42, "<Profiles><Profile name=\"x\"/></Profiles>");

    const auto valid = get(api("/api/auth/validate"), token);
    EXPECT_EQ(json::parse(valid->body)["profileTimeStamp"], 42);
    const auto profiles = get(api("/api/configuration/profiles"), token);
    EXPECT_EQ(profiles->status, 200);
    EXPECT_EQ(profiles->body, "<Profiles><Profile name=\"x\"/></Profiles>");

    // A token the server does not know and no token at all are refused alike.
    EXPECT_EQ(get(api("/api/configuration/profiles"), "unknown")->status, 401);
    EXPECT_EQ(get(api("/api/configuration/profiles"))->status, 401);
    EXPECT_EQ(get(api("/api/auth/validate"))->status, 401);
}

TEST_F(AuthFlow, TokensSurviveARestartAndSignOutsStick) {
    // One token is kept, one is signed out before the restart and one has a text chosen by the
    // test, so each outcome can be told apart afterwards.
    const auto kept = server.create_token();
    const auto dropped = server.create_token();
    server.control("POST", "tokens", {{"token", "chosen-by-test"}, {"email", "t@example.com"}});
    ASSERT_EQ(post(api("/api/sessions/deactivate"), "", dropped)->status, 204);

    server.restart();

    EXPECT_EQ(get(api("/api/auth/validate"), kept)->status, 200);
    EXPECT_EQ(get(api("/api/auth/validate"), "chosen-by-test")->status, 200);
    EXPECT_EQ(get(api("/api/auth/validate"), dropped)->status, 401);
}

TEST_F(AuthFlow, ApiAnswersBelowACustomBasePathOnly) {
    DevServer::Options options;
    options.base_path = "/svc/v2";
    // A second server beside the fixture's, since the base path is set when it is created.
    DevServer custom(options);
    const auto token = custom.create_token();
    httplib::Headers headers{{"Authorization", "Bearer " + token}};
    EXPECT_EQ(custom.client()->Get("/svc/v2/api/auth/validate", headers)->status, 200);
    EXPECT_EQ(custom.client()->Get("/uploadservicetest/api/auth/validate", headers)->status, 404);
    // Two GET requests were sent, but one entry is expected, and creating the token adds none.
    EXPECT_EQ(custom.requests().size(), 1u);
}

}  // namespace
}  // namespace quibex::test
