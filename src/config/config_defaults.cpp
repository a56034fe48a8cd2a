#include "config/config_defaults.h"

#ifndef QUIBEX_DEFAULT_UPLOAD_URL
#define QUIBEX_DEFAULT_UPLOAD_URL "https://upload.vorsel.example/uploadservicetest"
#endif

namespace quibex {

const std::vector<ConfigDefault>& config_defaults() {
    static const std::vector<ConfigDefault> table{
        {"AUTH", "batch_size", "20"},
        {"AUTH", "oauth_token", ""},
        {"AUTH", "email", ""},
        {"AUTH", "profileTimeStamp", ""},
        {"DIRECTORIES", "base_dir", ""},
        {"DIRECTORIES", "source_dirs", ""},
        {"DIRECTORIES", "temp_dir_name", "temp"},
        {"DIRECTORIES", "backup_dir_name", "backup"},
        {"SETTINGS", "days_to_keep_backup", "90"},
        {"SETTINGS", "upload_timeout", "1800"},
        {"SETTINGS", "upload_interval_minutes", "1"},
        {"SETTINGS", "language", "en"},
        {"SETTINGS", "upload_url", QUIBEX_DEFAULT_UPLOAD_URL},
        {"SETTINGS", "update_check_interval_days", "5"},
        {"SETTINGS", "last_check", ""},
        {"SETTINGS", "skip_ssl_verify", "false"},
        {"SETTINGS", "schedule_enabled", "true"},
        {"SETTINGS", "auth_reprompt_interval", "1h"},
    };
    return table;
}

const std::vector<std::string>& default_sections() {
    static const std::vector<std::string> sections{"AUTH", "DIRECTORIES", "SETTINGS"};
    return sections;
}

const std::vector<std::string>& saved_settings_keys() {
    static const std::vector<std::string> keys{"language", "last_check", "schedule_enabled",
                                               "auth_reprompt_interval"};
    return keys;
}

}  // namespace quibex
