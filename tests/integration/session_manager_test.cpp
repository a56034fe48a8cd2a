#include <gtest/gtest.h>

#include <sstream>

#include "auth/session_manager.h"
#include "devserver.h"
#include "log_capture.h"
#include "test_config.h"

namespace quibex {
namespace {

using test::DevServer;

class SessionManagerTest : public ::testing::Test {
  protected:
    std::shared_ptr<ConfigStore> store(const std::string& url, const std::string& token) {
        config = test::make_test_config(tmp.path(), "");
        // Set after loading: validation would fill a blank upload_url with the default.
        config.store->set(key::upload_url, url);
        config.store->set_token(token);
        return config.store;
    }
    test::TempDir tmp;
    DevServer server;
    test::TestConfig config;
    std::ostringstream console;
};

TEST_F(SessionManagerTest, OutcomesAndTheirLines) {
    const std::string token = server.create_token();
    struct Case {
        std::string url;
        std::string token;
        std::optional<int> scripted;
        bool result;
        std::string line;
        std::string log;
    };
    const Case cases[] = {
        {server.base_url() + "/", token, std::nullopt, true, "[session] deactivated OK (204)\n",
         "Session deactivated (204)"},
        {server.base_url(), token, 401, false, "[session] deactivate failed HTTP 401\n",
         "Session deactivate failed HTTP 401"},
        {server.base_url(), "", std::nullopt, false, "[session] deactivate skipped (no token)\n",
         "Session deactivate skipped: no token present"},
        {"  ", token, std::nullopt, false, "[session] deactivate skipped (no upload_url)\n",
         "Session deactivate skipped: no base upload_url configured"},
    };
    for (const auto& c : cases) {
        server.reset();
        if (c.scripted)
            server.script("deactivate", nlohmann::json::array({{{"status", *c.scripted}}}));
        console.str("");
        test::LogCapture log;
        const auto configured = store(c.url, c.token);
        SessionManager manager(configured, make_service_client(configured), console);
        EXPECT_EQ(manager.deactivate_session(), c.result) << c.line;
        EXPECT_EQ(console.str(), c.line);
        EXPECT_TRUE(log.contains(c.log)) << log.text();
        EXPECT_EQ(config.store->token(), c.token) << "nothing local changes";
        const auto requests = server.requests();
        if (c.line.find("skipped") != std::string::npos) {
            EXPECT_TRUE(requests.empty()) << "a skipped sign-out sends nothing";
        } else {
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(requests[0]["path"], server.base_path() + "/api/sessions/deactivate");
        }
    }
}

TEST_F(SessionManagerTest, UnreachableServiceIsANetworkError) {
    const auto configured = store("http://127.0.0.1:1", "t");
    SessionManager manager(configured, make_service_client(configured), console);
    EXPECT_FALSE(manager.deactivate_session());
    EXPECT_EQ(console.str().rfind("[session] deactivate network error: ", 0), 0u) << console.str();
}

}  // namespace
}  // namespace quibex
