#pragma once

#include <string_view>

namespace quibex {

// A setting: the section of the INI files it sits in and its name there. The store reads and
// writes only these, so a misspelled setting is a compile error rather than a silent default.
struct ConfigKey {
    std::string_view section;
    std::string_view name;
};

// Every setting the program knows. Those with a default are filled in by validation (the table
// in config_defaults.cpp); the others mean something by their absence.
namespace key {
inline constexpr ConfigKey batch_size{"AUTH", "batch_size"};
inline constexpr ConfigKey email{"AUTH", "email"};
inline constexpr ConfigKey profile_time_stamp{"AUTH", "profileTimeStamp"};
inline constexpr ConfigKey base_dir{"DIRECTORIES", "base_dir"};
inline constexpr ConfigKey source_dirs{"DIRECTORIES", "source_dirs"};
inline constexpr ConfigKey temp_dir_name{"DIRECTORIES", "temp_dir_name"};
inline constexpr ConfigKey backup_dir_name{"DIRECTORIES", "backup_dir_name"};
// "category=type, ..." (optional).
inline constexpr ConfigKey type_mapping{"DIRECTORIES", "type_mapping"};
inline constexpr ConfigKey days_to_keep_backup{"SETTINGS", "days_to_keep_backup"};
inline constexpr ConfigKey upload_timeout{"SETTINGS", "upload_timeout"};
inline constexpr ConfigKey upload_interval_minutes{"SETTINGS", "upload_interval_minutes"};
inline constexpr ConfigKey language{"SETTINGS", "language"};
inline constexpr ConfigKey upload_url{"SETTINGS", "upload_url"};
inline constexpr ConfigKey update_check_interval_days{"SETTINGS", "update_check_interval_days"};
inline constexpr ConfigKey last_check{"SETTINGS", "last_check"};
inline constexpr ConfigKey skip_ssl_verify{"SETTINGS", "skip_ssl_verify"};
inline constexpr ConfigKey schedule_enabled{"SETTINGS", "schedule_enabled"};
inline constexpr ConfigKey auth_reprompt_interval{"SETTINGS", "auth_reprompt_interval"};
// The type sent for a category without a mapping (optional).
inline constexpr ConfigKey type_default{"SETTINGS", "type_default"};
// Extensions accepted for upload, comma-separated (optional: the built-in list).
inline constexpr ConfigKey allowed_extensions{"SETTINGS", "allowed_extensions"};
}  // namespace key

}  // namespace quibex
