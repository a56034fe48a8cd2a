#include <gtest/gtest.h>

#include <sstream>

#include "notifications/notification_service.h"

namespace quibex {
namespace {

TEST(BaseNotificationService, PrintsLevelPrefixTitleAndMessage) {
    struct Case {
        const char* level;
        const char* line;
    };
    const Case cases[] = {
        {"error", "[ERROR] T: M\n"},
        {"warn", "[WARN] T: M\n"},
        {"info", "[INFO] T: M\n"},
        {"debug", "[INFO] T: M\n"},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        BaseNotificationService service(out);
        service.notify("T", "M", c.level);
        EXPECT_EQ(out.str(), c.line);
    }
    std::ostringstream out;
    BaseNotificationService quiet(out);
    quiet.enable_console_echo = false;
    quiet.notify("T", "M");
    quiet.show_notification("T", "M");
    EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace quibex
