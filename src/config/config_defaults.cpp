/*
 * Holds the fixed tables ConfigStore works from: the defaults validation fills in, the sections it
 * creates first, and the settings a save may write. Each is built on the first call and then
 * shared by reference.
 */
#include "config/config_defaults.h"

#ifndef QUIBEX_DEFAULT_UPLOAD_URL
#define QUIBEX_DEFAULT_UPLOAD_URL "https://upload.vorsel.example/uploadservicetest"
#endif

namespace quibex {

const std::vector<ConfigDefault>& config_defaults() {
    // An entry with "" is set again by each validation that finds it empty. For language,
    // validation asks first_start_language instead of taking the "en" here.
    static const std::vector<ConfigDefault> table{
        {key::batch_size, "20"},
        {key::oauth_token, ""},
        {key::email, ""},
        {key::profile_time_stamp, ""},
        {key::base_dir, ""},
        {key::source_dirs, ""},
        {key::temp_dir_name, "temp"},
        {key::backup_dir_name, "backup"},
        {key::days_to_keep_backup, "90"},
        {key::upload_timeout, "1800"},
        {key::upload_interval_minutes, "1"},
        {key::language, "en"},
        {key::upload_url, QUIBEX_DEFAULT_UPLOAD_URL},
        {key::update_check_interval_days, "5"},
        {key::last_check, ""},
        {key::skip_ssl_verify, "false"},
        {key::schedule_enabled, "true"},
        {key::auth_reprompt_interval, "1h"},
    };
    return table;
}

const std::vector<std::string>& default_sections() {
    static const std::vector<std::string> sections{"AUTH", "DIRECTORIES", "SETTINGS"};
    return sections;
}

const std::vector<ConfigKey>& saved_settings_keys() {
    // Other [SETTINGS] defaults, such as upload_timeout, are filled in memory only; a save does
    // not add them to user.ini.
    static const std::vector<ConfigKey> keys{key::language, key::last_check, key::schedule_enabled,
                                             key::auth_reprompt_interval};
    return keys;
}

}  // namespace quibex
