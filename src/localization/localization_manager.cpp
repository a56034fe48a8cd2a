/*
 * Finds the folder with the locale files, lists the languages in it and keeps the texts of one
 * language in memory for lookup by key. The constructor settles the folder and the language list
 * once, then loads; a later language change reruns only the load. Loading replaces the text map
 * under an exclusive lock, while readers take a shared lock on the same mutex and get copies. A
 * locale file that can't be used leads to English, and then to a small table in the code.
 */
#include "localization/localization_manager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <optional>
#include <system_error>

#include "common/strings.h"
#include "logging/log.h"
#include "platform/runtime_layout.h"

namespace quibex {

namespace fs = std::filesystem;

namespace {

// The order is the priority, since the first folder that exists wins. For a packaged program in
// /a/bin the list is base_dir/core/locales, /a/bin/locales, /a/Resources/locales,
// /a/Resources/resources/locales and base_dir/resources/locales.
std::vector<fs::path> candidate_dirs(const LocaleSearch& search) {
    std::vector<fs::path> candidates{search.base_dir / "core" / "locales"};
    if (search.packaged) {
        candidates.push_back(search.exe_dir / "locales");
        candidates.push_back(search.exe_dir.parent_path() / "Resources" / "locales");
        candidates.push_back(search.exe_dir.parent_path() / "Resources" / "resources" / "locales");
    }
    candidates.push_back(search.base_dir / "resources" / "locales");
    return candidates;
}

fs::path choose_locale_dir(const LocaleSearch& search) {
    const auto candidates = candidate_dirs(search);
    for (const auto& dir : candidates) {
        std::error_code ec;
        if (fs::is_directory(dir, ec))
            return dir;
    }
    // The list holds at least base_dir/core/locales, so front() has an element. That folder may
    // not exist, which the constructor takes as a folder without languages.
    return candidates.front();
}

// The texts of a locale file, or nothing when it is missing or not a JSON object of texts.
std::optional<std::map<std::string, std::string>> read_locale_file(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    try {
        auto json = nlohmann::json::parse(in);
        if (!json.is_object()) {
            log::error("Locale file {} does not hold a JSON object; ignoring it", file.string());
            return std::nullopt;
        }
        std::map<std::string, std::string> texts;
        for (const auto& [key, value] : json.items()) {
            // A number or nested object is skipped on its own, so one odd entry doesn't cost the
            // file its other texts.
            if (value.is_string())
                texts[key] = value.get<std::string>();
        }
        return texts;
    } catch (const std::exception& e) {
        log::error("Locale file {} is not valid JSON ({}); ignoring it", file.string(), e.what());
        return std::nullopt;
    }
}

}  // namespace

LocaleSearch LocaleSearch::from_runtime() {
    const auto& layout = runtime_layout();
    return {layout.packaged, layout.base_dir, layout.executable.parent_path()};
}

const std::map<std::string, std::string>& LocalizationManager::builtin_translations() {
    static const std::map<std::string, std::string> table{
        {"config_loaded", "Configuration loaded successfully."},
        {"config_saved", "Configuration saved successfully."},
        {"language_changed", "Language changed to: {}"},
        {"localization_initialized", "Localization initialized for language: {}"},
        {"error_loading_config", "Error loading configuration"},
    };
    return table;
}

LocalizationManager::LocalizationManager(std::string lang, LocaleSearch search)
    : lang_(std::move(lang)) {
    locale_dir_ = choose_locale_dir(search);
    std::error_code ec;
    // The error code ends the loop instead of throwing, so a folder that can't be listed gives an
    // empty list. "nl.json" has 7 characters and loses the last 5, leaving "nl".
    for (fs::directory_iterator it(locale_dir_, ec), end; !ec && it != end; it.increment(ec)) {
        const auto name = it->path().filename().string();
        if (ends_with(name, ".json"))
            available_languages_.push_back(name.substr(0, name.size() - 5));
    }
    std::sort(available_languages_.begin(), available_languages_.end());
    if (available_languages_.empty())
        available_languages_.push_back("en");
    load_translations();
}

void LocalizationManager::load_translations() {
    std::unique_lock lock(mutex_);
    // Only a code from the language list becomes a file name; any other goes straight to English.
    const bool known = std::find(available_languages_.begin(), available_languages_.end(), lang_) !=
                       available_languages_.end();
    std::optional<std::map<std::string, std::string>> texts;
    if (known)
        texts = read_locale_file(locale_dir_ / (lang_ + ".json"));
    if (!texts) {
        // A missing or unreadable locale file falls back to English, then to the built-in table.
        lang_ = "en";
        texts = read_locale_file(locale_dir_ / "en.json");
    }
    translations_ = texts ? std::move(*texts) : builtin_translations();
}

std::string LocalizationManager::translate(const std::string& key,
                                           const std::string& default_text) const {
    std::shared_lock lock(mutex_);
    if (auto it = translations_.find(key); it != translations_.end())
        return it->second;
    return default_text.empty() ? key : default_text;
}

void LocalizationManager::set_language(const std::string& code) {
    {
        // The lock must end with this block: load_translations takes the same mutex, which isn't
        // recursive, and would otherwise block on itself.
        std::unique_lock lock(mutex_);
        lang_ = code;
    }
    load_translations();
}

std::string LocalizationManager::get_current_language() const {
    std::shared_lock lock(mutex_);
    return lang_;
}

std::map<std::string, std::string> LocalizationManager::translations() const {
    std::shared_lock lock(mutex_);
    return translations_;
}

}  // namespace quibex
