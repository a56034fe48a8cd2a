#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quibex {

inline constexpr std::string_view APP_NAME = "Vorsel Quibex";
inline constexpr std::string_view APP_ID = "Vorsel.Quibex";
// The name of the desktop entry file (packaging/linux/vorsel-quibex.desktop) without ".desktop":
// desktops group notices and find the program's icon and name by it.
inline constexpr std::string_view DESKTOP_ENTRY = "vorsel-quibex";
// The project's version from CMakeLists.txt, defined by the build (version.cpp.in): the number
// lives in one place, and a test build can link the same program under another one.
extern const std::string_view VERSION;
inline constexpr std::uint64_t MAX_BATCH_SIZE_BYTES = 26214400;  // 25 MiB
inline constexpr int MAX_FILE_AGE_DAYS = 10;

struct RepromptOption {
    std::string_view key;
    std::string_view label_key;
    std::string_view fallback_label;
    std::optional<int> interval_seconds;  // empty: no reminder timer runs
};

// Menu order.
inline constexpr std::array<RepromptOption, 4> AUTH_REPROMPT_OPTIONS{{
    {"5m", "reprompt_5m", "Every 5 Minutes", 300},
    {"1h", "reprompt_1h", "Every 1 Hour", 3600},
    {"5h", "reprompt_5h", "Every 5 Hours", 18000},
    {"never", "reprompt_never", "Never", std::nullopt},
}};
inline constexpr std::string_view AUTH_REPROMPT_DEFAULT = "1h";

// The option for a setting value; the default option when the value is unknown.
const RepromptOption& reprompt_option(std::string_view key);

}  // namespace quibex
