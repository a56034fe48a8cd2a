#pragma once

#include <filesystem>
#include <map>
#include <shared_mutex>
#include <string>
#include <vector>

namespace quibex {

// Where locale files may lie. Taken from the runtime layout unless a test gives its own.
struct LocaleSearch {
    bool packaged = false;
    std::filesystem::path base_dir;
    std::filesystem::path exe_dir;
    static LocaleSearch from_runtime();
};

// Turns text keys into texts of the user's language from "<code>.json" locale files.
class LocalizationManager {
  public:
    explicit LocalizationManager(std::string lang = "en",
                                 LocaleSearch search = LocaleSearch::from_runtime());

    void load_translations();
    // The stored text for the key (even when empty), else a non-empty default, else the key.
    std::string translate(const std::string& key, const std::string& default_text = "") const;
    void set_language(const std::string& code);
    std::vector<std::string> get_available_languages() const { return available_languages_; }
    std::string get_current_language() const;
    // A copy of the loaded texts.
    std::map<std::string, std::string> translations() const;
    const std::filesystem::path& locale_dir() const { return locale_dir_; }

    // The built-in table used when no locale file can be loaded.
    static const std::map<std::string, std::string>& builtin_translations();

  private:
    mutable std::shared_mutex mutex_;
    std::string lang_;
    std::map<std::string, std::string> translations_;
    std::vector<std::string> available_languages_;
    std::filesystem::path locale_dir_;
};

}  // namespace quibex
