#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "common/constants.h"
#include "notifications/notification_service.h"

namespace quibex {
namespace {

TEST(DesktopEntry, TheNoticesNameTheShippedDesktopFile) {
    // Desktops find the program's name and icon for a notice through this hint: a name that
    // drifts away from the packaged file leaves notices without them.
    const auto file = std::filesystem::path(QUIBEX_SOURCE_DIR_FOR_TESTS) / "packaging" / "linux" /
                      (std::string(DESKTOP_ENTRY) + ".desktop");
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
}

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
