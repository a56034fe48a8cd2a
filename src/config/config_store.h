#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/clock.h"
#include "config/config_keys.h"
#include "config/ini_document.h"
#include "config/token_custody.h"
#include "localization/localization_manager.h"
#include "platform/platform_manager.h"
#include "platform/token_store.h"

namespace quibex {

// Raised when the configuration cannot be loaded (a malformed file, an unusable folder).
class ConfigError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Everything a store takes from its surroundings; each empty member means "the real one".
struct ConfigOptions {
    std::shared_ptr<PlatformManager> platform_manager;
    std::shared_ptr<TokenStore> token_store;
    // config.ini in the base configuration folder; the folder is where every base file is read.
    std::optional<std::filesystem::path> config_file;
    std::optional<bool> packaged;
    std::optional<std::vector<std::string>> args;
    std::function<std::optional<std::string>(const std::string&)> getenv;
    std::shared_ptr<Clock> clock;
    std::optional<LocaleSearch> locale_search;
};

// The configuration facade: layered INI files merged into one document, defaults filled in,
// the user-writable part saved to user.ini and the token kept in protected storage.
// All members may be called from several threads.
class ConfigStore {
  public:
    explicit ConfigStore(ConfigOptions options = {});

    void load_config();
    void validate_config();
    // Writes user.ini, and the token when this process changed it. Errors reach the caller.
    // The file is read again first and only the keys this process changed are replaced, so
    // that edits made by hand meanwhile stay; a file that no longer parses is left alone.
    void save_config();
    // Told once per store, at the first save that fails: whether the file was malformed (left
    // as it is) or could not be written, and its path.
    void on_save_failure(std::function<void(bool malformed, const std::string& path)> notice);
    // Takes up the stored token (another process may have signed in meanwhile) unless this
    // process changed it since; a store that cannot be read leaves the token as it is.
    void refresh_token();
    // The service refused `refused` (401/403): removes it from memory and storage, unless the
    // store meanwhile holds another token, which is then taken up instead. Throws
    // TokenStoreError when the storage cannot be written.
    void forget_refused_token(const std::string& refused);
    // Whether the last read of the protected token storage failed.
    bool token_unreadable() const;

    std::optional<std::string> get(ConfigKey key) const;
    std::string get(ConfigKey key, const std::string& fallback) const;
    // Typed reads; throw IniError for a missing section or key or an unreadable value.
    long long get_int(ConfigKey key) const;
    bool get_bool(ConfigKey key) const;
    // Sets a value in the in-memory document (creating the section); save_config persists it.
    void set(ConfigKey key, const std::string& value);
    // The sign-in token as held in memory ("" when signed out), and its replacement.
    // save_config takes a changed token to the protected storage.
    std::string token() const;
    void set_token(const std::string& token);

    std::string get_base_path() const;
    bool requests_verify() const;
    std::chrono::system_clock::time_point get_last_check(
        const std::string& format = "%Y-%m-%d %H:%M:%S") const;
    bool can_update() const;
    void set_last_check(const std::string& format = "%Y-%m-%d %H:%M:%S");

    // Where this installation keeps its locale files (the texts themselves: open_texts).
    LocaleSearch locale_search() const;

    // Points the store at another base configuration file (the --config option) and loads again.
    void set_config_file(const std::filesystem::path& config_file);

    const std::filesystem::path& config_file() const { return config_file_; }
    const std::filesystem::path& user_config_file() const { return user_config_file_; }
    // Where the daily log files go: "logs" beside user.ini.
    std::filesystem::path log_dir() const;
    bool is_dev_mode() const;
    bool is_packaged() const { return packaged_; }
    PlatformManager& platform_manager() const { return *platform_manager_; }

  private:
    bool decide_dev_mode() const;
    std::optional<std::string> env(const std::string& name) const;
    void create_user_file_locked();
    bool validate_locked();
    void save_locked();
    void mark_changed(const std::string& section, const std::string& name);
    bool changed(const std::string& section, const std::string& name) const;
    void report_save_failure(bool malformed);

    mutable std::recursive_mutex mutex_;
    // The language a store without one takes: the desktop's when the program has its texts,
    // else English.
    std::string first_start_language() const;

    ConfigOptions options_;
    std::shared_ptr<PlatformManager> platform_manager_;
    std::shared_ptr<Clock> clock_;
    bool packaged_ = false;
    IniDocument config_;
    std::filesystem::path config_file_;
    std::filesystem::path user_config_file_;
    bool is_dev_mode_ = false;
    std::unique_ptr<TokenCustody> token_;
    // Keys set since the last load or save, as (section, lower-case name).
    std::set<std::pair<std::string, std::string>> changed_;
    std::function<void(bool, const std::string&)> save_failure_notice_;
    bool save_failure_told_ = false;
    // Set when user.ini was just created: its first save writes the whole user-writable part.
    bool write_whole_ = false;
};

}  // namespace quibex
