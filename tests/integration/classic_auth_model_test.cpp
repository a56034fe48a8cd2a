// The classic sign-in and sign-out windows' logic, driving the real AuthWindowApi against the
// devserver: what the window shows on each screen, and which operation each key and button
// reaches. Background work runs inline; the api's waits and the window's clock are virtual.
#include <gtest/gtest.h>

#include <sstream>

#include "config/config_store.h"
#include "devserver.h"
#include "test_config.h"
#include "ui/auth/auth_window_api.h"
#include "ui/auth/classic_auth_model.h"
#include "virtual_waiter.h"

namespace quibex {
namespace {

using namespace std::chrono_literals;
using test::VirtualWaiter;

class ClassicAuthModelTest : public ::testing::Test {
  protected:
    void start(const std::string& mode) {
        config = test::make_test_config(tmp.path(),
                                        "[SETTINGS]\nupload_url = " + server.base_url() + "\n");
        AuthWindowApi::Options options;
        options.mode = mode;
        options.config = config.store;
        options.waiter = waiter;
        options.out = &out;
        options.spawn = [](const std::string&, std::function<void()> task) { task(); };
        api = std::make_shared<AuthWindowApi>(options);
        model.connect(api.get(), [this] { ++changes; });
        api->attach(&model);
        // The classic window reports itself ready at once: it has no page to load.
        api->ready();
    }
    std::vector<std::string> button_ids() const {
        std::vector<std::string> ids;
        for (const auto& b : model.screen().buttons)
            ids.push_back(b.id + (b.primary ? "*" : "") + (b.enabled ? "" : "-"));
        return ids;
    }

    test::TempDir tmp;
    test::DevServer server;
    test::TestConfig config;
    std::shared_ptr<VirtualWaiter> waiter = std::make_shared<VirtualWaiter>();
    std::chrono::steady_clock::time_point window_now{};
    ClassicAuthModel model{[this] { return window_now; }};
    std::shared_ptr<AuthWindowApi> api;
    std::ostringstream out;
    int changes = 0;
};

TEST_F(ClassicAuthModelTest, BadAddressesAreRefusedBeforeAnyRequestThenSignInSucceeds) {
    start("signin");
    auto s = model.screen();
    EXPECT_EQ(s.name, "email");
    EXPECT_TRUE(s.address_field);
    EXPECT_EQ(button_ids(), (std::vector<std::string>{"submit*", "cancel"}));
    EXPECT_EQ(model.window_title(), "Vorsel Quibex - Sign in");

    struct Case {
        std::string typed;
        std::string error;
    };
    const Case refused[] = {
        {"   ", "Enter your e-mail address."},
        {"user", "Enter a valid e-mail address."},
        {"user@host", "Enter a valid e-mail address."},
        {"a b@example.org", "Enter a valid e-mail address."},
        {"a@@example.org", "Enter a valid e-mail address."},
    };
    for (const auto& c : refused) {
        model.press_return(c.typed);
        EXPECT_EQ(model.screen().error, c.error) << c.typed;
    }
    EXPECT_TRUE(server.activations().empty()) << "nothing was asked of the service";

    bool approved = false;
    waiter->on_wait = [&](auto elapsed) {
        if (elapsed >= 6s && !approved) {
            server.approve(server.activations()[0]["guid"].get<std::string>());
            approved = true;
        }
    };
    model.press_return("  user@example.org ");
    s = model.screen();
    EXPECT_EQ(s.name, "success");
    EXPECT_NE(s.message.find("Signed in as user@example.org"), std::string::npos) << s.message;
    EXPECT_TRUE(s.error.empty());
    EXPECT_NE(out.str().find("TOKEN-SAVED"), std::string::npos);
    // Escape after success only closes: the sign-in stands.
    model.press_escape();
    EXPECT_TRUE(model.screen().closed);
    EXPECT_EQ(api->exit_code(), 0);
}

TEST_F(ClassicAuthModelTest, WaitingCountsTheLinkDownReportsItsEndAndResendStartsAgain) {
    start("signin");
    model.press("submit", "user@example.org");  // never approved: polling gives up in time
    auto s = model.screen();
    ASSERT_EQ(s.name, "waiting");
    EXPECT_NE(s.message.find("user@example.org"), std::string::npos);
    EXPECT_EQ(s.countdown, "Link expires in 2:00");
    // While the link lives, a new one is a lesser choice, as on the web page.
    EXPECT_EQ(button_ids(), (std::vector<std::string>{"resend", "change", "cancel"}));
    EXPECT_TRUE(model.screen().buttons[1].link);
    EXPECT_FALSE(s.expired);
    model.press_return();
    EXPECT_EQ(server.activations().size(), 1u) << "Return alone never voids the link on its way";

    window_now += 75s + 500ms;
    model.tick();
    EXPECT_EQ(model.screen().countdown, "Link expires in 0:45");

    window_now += 45s;
    model.tick();
    s = model.screen();
    EXPECT_TRUE(s.countdown.empty());
    EXPECT_EQ(s.error, "The link has expired. Request a new one.");
    // Its own heading and the error colour; a new link is now the thing to do, and Return
    // sends it.
    EXPECT_TRUE(s.expired);
    EXPECT_EQ(s.title, "Your link has expired");
    EXPECT_NE(s.message.find("user@example.org"), std::string::npos) << s.message;
    EXPECT_EQ(button_ids(), (std::vector<std::string>{"resend*", "change", "cancel"}));

    model.press_return();
    s = model.screen();
    EXPECT_EQ(server.activations().size(), 2u);
    EXPECT_EQ(s.countdown, "Link expires in 2:00");
    EXPECT_EQ(s.status, "A new link is on its way.");
    EXPECT_TRUE(s.error.empty());
    EXPECT_FALSE(s.expired);
    EXPECT_EQ(s.title, "Check your inbox");

    model.press("change");
    EXPECT_EQ(model.screen().name, "email");
    EXPECT_EQ(model.screen().address, "user@example.org") << "the field keeps the address";
    model.press_escape();
    EXPECT_TRUE(model.screen().closed);
    EXPECT_EQ(api->exit_code(), 2);
}

TEST_F(ClassicAuthModelTest, SignOutFailsWithoutATokenThenSucceedsWithOne) {
    start("signout");
    EXPECT_EQ(model.screen().name, "signout");
    EXPECT_EQ(model.window_title(), "Vorsel Quibex - Sign out");
    model.press_return();
    auto s = model.screen();
    EXPECT_EQ(s.name, "signout");
    EXPECT_FALSE(s.error.empty());
    EXPECT_EQ(button_ids(), (std::vector<std::string>{"signout*", "cancel"}))
        << "usable again after the failure";

    config.store->set_token(server.create_token());
    config.store->save_config();
    model.press("signout");
    EXPECT_EQ(model.screen().name, "signedout");
    EXPECT_EQ(api->exit_code(), 0);
    model.press_return();  // "Close"
    EXPECT_TRUE(model.screen().closed);
    EXPECT_EQ(api->exit_code(), 0);
}

TEST_F(ClassicAuthModelTest, SignOutNamesTheAccountThatIsSignedIn) {
    start("signout");
    EXPECT_EQ(model.screen().message.find("Signed in as"), std::string::npos)
        << "no address stored, no line about it";
    model.call("init",
               {nlohmann::ordered_json{{"mode", "signout"}, {"email", "user@example.org"}}});
    EXPECT_NE(model.screen().message.find("Signed in as user@example.org"), std::string::npos)
        << model.screen().message;
}

TEST_F(ClassicAuthModelTest, ButtonsThatAreNotShownOrNotEnabledDoNothing) {
    start("signin");
    model.press("signout");
    model.press("resend");
    EXPECT_EQ(model.screen().name, "email");
    EXPECT_TRUE(server.activations().empty());
    EXPECT_FALSE(model.screen().closed);
}

}  // namespace
}  // namespace quibex
