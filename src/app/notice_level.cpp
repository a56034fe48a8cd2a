#include "app/notice_level.h"

#include <array>
#include <string_view>

#include "common/strings.h"

namespace quibex {

namespace {

// Something did not happen and will not happen by itself.
constexpr std::array<std::string_view, 5> ERROR_TITLES = {
    "connection_failed_title", "upload_could_not_run_title", "settings_not_saved_title",
    "service_problem_title", "open_folder_failed"};
// Something needs the user's eye or hand, but nothing is lost.
constexpr std::array<std::string_view, 6> WARNING_TITLES = {
    "connection_warning_title", "upload_partial_title", "sign_in_required",
    "critical_update_required", "upload_blocked_title", "skipped_files_title"};

}  // namespace

std::string notice_level_for_title(const std::string& title) {
    if (icontains(title, "error"))
        return "error";
    for (auto key : ERROR_TITLES)
        if (title == key)
            return "error";
    for (auto key : WARNING_TITLES)
        if (title == key)
            return "warn";
    return "info";
}

}  // namespace quibex
