/*
 * Builds the settings from layered INI files and writes the user's part back to user.ini. The
 * constructor finds the files and the token storage; load_config then merges the files, hands a
 * plain token to the custody and lets validate_locked fill the gaps and save. Later reads and
 * writes work on the merged document config_. Changed keys are noted in changed_, and save_locked
 * carries them into a fresh reading of user.ini. Methods ending in _locked expect the caller to
 * hold mutex_, which is recursive, so a method holding it may call another that takes it.
 */
#include "config/config_store.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "common/constants.h"
#include "common/path_text.h"
#include "common/process_args.h"
#include "common/strings.h"
#include "common/time_format.h"
#include "config/config_defaults.h"
#include "localization/localization_manager.h"
#include "logging/log.h"
#include "platform/file_lock.h"
#include "platform/platform_factory.h"
#include "platform/runtime_layout.h"

namespace quibex {

namespace fs = std::filesystem;

namespace {

// How long a writer waits for another process to release user.ini.lock. When the time runs out the
// work goes on without the lock, so a stuck process cannot block this one for good.
constexpr auto kSaveLockTimeout = std::chrono::seconds(5);

// Chooses the folder of the base INI files. A packaged program prefers a "core" folder beside the
// executable, but only if config.ini is in it; otherwise it takes the one in the runtime layout's
// base folder.
fs::path find_base_config_dir(bool packaged) {
    const auto& layout = runtime_layout();
    if (!packaged)
        return layout.base_dir / "core";
    const fs::path external = layout.executable.parent_path() / "core";
    std::error_code ec;
    // With the error code overload a folder that cannot be examined counts as one without
    // config.ini, and the bundled folder is used instead of an exception ending the start.
    if (fs::is_regular_file(external / "config.ini", ec)) {
        log::info("Using external config directory: {}", external.string());
        return external;
    }
    const fs::path bundled = layout.base_dir / "core";
    log::info("Using bundled config directory: {}", bundled.string());
    return bundled;
}

// Formats names for the log: config_dev.ini and user.ini give ['config_dev.ini', 'user.ini'], and
// an empty list gives [].
std::string quoted_list(const std::vector<std::string>& names) {
    std::string out = "[";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += "'" + names[i] + "'";
    }
    return out + "]";
}

// Turns the parser's IniError into ConfigError, so that a malformed file reaches the caller of a
// load as the same type as an unusable folder.
IniDocument read_config_file(const fs::path& file) {
    try {
        return IniDocument::read_file(file.string());
    } catch (const IniError& e) {
        throw ConfigError(std::string("Malformed configuration file: ") + e.what());
    }
}

}  // namespace

// The order of the steps matters: packaged_ decides both folders, the user folder decides where
// the default token storage lives, and load_config needs all of them. A ConfigError from any step
// leaves no store behind.
ConfigStore::ConfigStore(ConfigOptions options) : options_(std::move(options)) {
    clock_ = options_.clock ? options_.clock : system_clock();
    platform_manager_ = options_.platform_manager;
    if (!platform_manager_)
        platform_manager_ = PlatformFactory::create_platform_manager();
    packaged_ = options_.packaged.value_or(runtime_layout().packaged);

    config_file_ = options_.config_file ? *options_.config_file
                                        : find_base_config_dir(packaged_) / "config.ini";

    const std::string app_name(APP_NAME);
    fs::path user_dir;
    try {
        user_dir = platform_manager_->get_user_config_dir(packaged_, app_name);
    } catch (const std::exception& primary) {
        log::warning("Platform user config dir failed (primary): {}; retrying factory",
                     primary.what());
        // Only the folder is asked of the second manager; platform_manager_ stays the one chosen
        // above and serves the later calls.
        try {
            user_dir = PlatformFactory::create_platform_manager()->get_user_config_dir(packaged_,
                                                                                       app_name);
        } catch (const std::exception& secondary) {
            log::warning("Secondary platform manager failed; final generic fallback: {}",
                         secondary.what());
            // The last resort is a folder in the home directory. HOME goes first, and on Windows
            // USERPROFILE stands in when HOME is not set.
            const char* home = std::getenv("HOME");
#ifdef _WIN32
            if (home == nullptr)
                home = std::getenv("USERPROFILE");
#endif
            if (home == nullptr)
                throw ConfigError("no user configuration folder can be found");
            user_dir = fs::path(home) / ".vorsel-quibex";
        }
    }
    user_config_file_ = user_dir / "user.ini";
    token_ = std::make_unique<TokenCustody>(options_.token_store
                                                ? options_.token_store
                                                : PlatformFactory::create_token_store(user_dir));

    // Comes last, as it uses the paths, the clock's neighbours in options_ and token_, all set by
    // now.
    load_config();
}

// A getenv function in the options replaces the real environment entirely. A variable that is set
// but empty is returned as "", distinct from nullopt for one that is not set.
std::optional<std::string> ConfigStore::env(const std::string& name) const {
    if (options_.getenv)
        return options_.getenv(name);
    const char* value = std::getenv(name.c_str());
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

// Looks at the variables, then the arguments, then the kind of installation; the first that says
// yes decides. A variable can switch the mode on but not off: with DEV_MODE=false an unpackaged
// program still ends at the last line and runs in development mode.
bool ConfigStore::decide_dev_mode() const {
    for (const char* name : {"QUIBEX_DEV_MODE", "DEV_MODE"}) {
        if (auto value = env(name)) {
            const std::string lower = to_lower(*value);
            if (lower == "true" || lower == "1" || lower == "yes" || lower == "on")
                return true;
        }
    }
    const auto args = options_.args ? *options_.args : process_args();
    if (std::any_of(args.begin(), args.end(),
                    [](const std::string& a) { return a == "--dev" || a == "--development"; })) {
        return true;
    }
    return !packaged_;
}

bool ConfigStore::is_dev_mode() const {
    std::lock_guard lock(mutex_);
    return is_dev_mode_;
}

// Reads the files again and brings token, defaults and user.ini in line with them. The lock is
// held throughout, so other threads do not see a half-merged document through the locking methods.
void ConfigStore::load_config() {
    std::lock_guard lock(mutex_);
    // What the files say now replaces what this process had set and not saved.
    changed_.clear();
    const fs::path user_dir = user_config_file_.parent_path();
    std::error_code ec;
    if (!fs::is_directory(user_dir, ec)) {
        fs::create_directories(user_dir, ec);
        if (ec)
            throw ConfigError("cannot create " + user_dir.string() + ": " + ec.message());
        log::info("Created user config directory: {}", user_dir.string());
    }

    // Decided before the file list, which depends on it, and kept until the next load for
    // is_dev_mode and requests_verify.
    is_dev_mode_ = decide_dev_mode();
    const fs::path base_dir = config_file_.parent_path();
    std::vector<fs::path> files;
    // In development mode config.ini itself is not read; only its folder matters, as the place of
    // config_dev.ini. In both lists user.ini is merged last.
    if (is_dev_mode_) {
        files = {base_dir / "config_dev.ini", user_config_file_};
        log::info("🔧 Development mode: Using dev config only");
    } else {
        files = {base_dir / "config_prod.ini", config_file_, user_config_file_};
    }

    std::vector<std::string> read_names;
    std::optional<IniDocument> user_doc;
    for (const auto& file : files) {
        // A file that does not exist is skipped without an error; a missing user.ini is created
        // further down.
        if (!fs::is_regular_file(file, ec))
            continue;
        IniDocument doc = read_config_file(file);
        config_.merge(doc);
        read_names.push_back(file.filename().string());
        // user.ini is also kept on its own, because the merged document no longer tells whether a
        // token came from it or from a base file.
        if (file == user_config_file_)
            user_doc = std::move(doc);
    }
    log::info("Config files loaded: {}", quoted_list(read_names));

    bool changed = false;
    // At the first start the file is created from the merged AUTH section and read back, so that
    // the steps below work the same for a new file and an old one.
    if (!user_doc) {
        create_user_file_locked();
        IniDocument doc = read_config_file(user_config_file_);
        config_.merge(doc);
        user_doc = std::move(doc);
    }

    // A token left in user.ini by an earlier version moves into protected storage; whatever
    // this process held in memory is superseded by the stored token.
    const auto* user_auth = user_doc->find("AUTH");
    const std::string plain =
        user_auth ? trim(user_auth->raw(std::string(key::oauth_token.name)).value_or("")) : "";
    if (!plain.empty())
        changed = token_->adopt_plain(plain);
    else
        token_->reload();
    // The document keeps only the placeholder: the token is the custody's.
    if (IniSection& auth = config_.ensure_section("AUTH"); auth.has("oauth_token"))
        auth.set("oauth_token", "");

    // Validation saves when it changed anything; a migrated token needs a save of its own.
    if (!validate_locked() && changed) {
        // A failed save is only logged here: the settings are usable in memory, and the program
        // can start without them being on disk.
        try {
            save_locked();
        } catch (const std::exception& e) {
            log::warning("Failed persisting default config: {}", e.what());
        }
    }
    log::info("Configuration loaded successfully.");
}

void ConfigStore::refresh_token() {
    std::lock_guard lock(mutex_);
    token_->refresh();
}

// Takes the same file lock as a save, so that comparing and removing the token does not mix with
// another process storing a new one. mutex_ comes first and the file lock second, as in a save.
void ConfigStore::forget_refused_token(const std::string& refused) {
    std::lock_guard lock(mutex_);
    InterProcessFileLock file_lock(fs::path(user_config_file_) += ".lock");
    file_lock.try_lock_for(kSaveLockTimeout);
    token_->forget_refused(refused);
}

bool ConfigStore::token_unreadable() const {
    std::lock_guard lock(mutex_);
    return token_->unreadable();
}

// Writes a first user.ini that holds just an AUTH section, copied from the base files with an
// empty profileTimeStamp. Throws ConfigError when the file cannot be written. Expects mutex_ to be
// held.
void ConfigStore::create_user_file_locked() {
    IniDocument doc;
    IniSection auth;
    if (const auto* merged = config_.find("AUTH"))
        auth = *merged;
    auth.set("profileTimeStamp", "");
    const std::string token = trim(auth.raw("oauth_token").value_or(""));
    // A token delivered in a base file goes to protected storage, and the new file gets only the
    // empty placeholder.
    if (!token.empty()) {
        try {
            token_->store(token);
        } catch (const TokenStoreError& e) {
            log::warning("Could not store the token in protected storage: {}", e.what());
        }
        auth.set("oauth_token", "");
    }
    doc.add_section("AUTH", std::move(auth));
    // Appended to the path itself: a detour through string() turns letters outside ASCII into
    // others on Windows (a user folder named after its user, say).
    InterProcessFileLock file_lock(fs::path(user_config_file_) += ".lock");
    file_lock.try_lock_for(kSaveLockTimeout);
    try {
        write_file_atomically(user_config_file_, doc.serialize());
    } catch (const std::exception& e) {
        throw ConfigError("cannot create " + user_config_file_.string() + ": " + e.what());
    }
    log::info("Created user config file: {}", user_config_file_.string());
    // The file has no [SETTINGS] yet. The flag makes the next successful save add those values
    // even if their keys are not in changed_.
    write_whole_ = true;
}

// Fills each missing or empty default, saves if it set anything, and returns whether it did.
// Expects mutex_ to be held.
bool ConfigStore::validate_locked() {
    bool changed = false;
    // Sections come first, since the loop below asks for each entry's section and counts on
    // finding it.
    for (const auto& section : default_sections()) {
        if (!config_.has_section(section)) {
            log::warning("[config] Missing section [{}] – creating defaults", section);
            config_.ensure_section(section);
        }
    }
    for (const auto& entry : config_defaults()) {
        IniSection& section = config_.section(std::string(entry.key.section));
        const std::string name(entry.key.name);
        auto value = section.raw(name);
        // Empty counts as missing, so a default that is itself "" is set and marked again here;
        // this is why a start with nothing new still reaches save_locked.
        if (!value || value->empty()) {
            section.set(
                name, entry.key.name == key::language.name ? first_start_language() : entry.value);
            mark_changed(std::string(entry.key.section), name);
            changed = true;
        }
    }
    if (changed) {
        // If the save fails, the defaults stay in memory and their marks in changed_, so the next
        // save tries them again.
        try {
            save_locked();
        } catch (const std::exception& e) {
            log::warning("Failed persisting default config: {}", e.what());
        }
    }
    return changed;
}

// Picks the language when none is stored: a desktop language of "de" gives "de" if its texts are
// available, otherwise "en". Any exception on the way also gives "en". The result is then stored,
// so later starts find a value and do not ask again.
std::string ConfigStore::first_start_language() const {
    try {
        const std::string desktop = platform_manager_->desktop_language();
        if (desktop.empty())
            return "en";
        const auto available = LocalizationManager("en", locale_search()).get_available_languages();
        if (std::find(available.begin(), available.end(), desktop) != available.end()) {
            log::info("Language taken from the desktop: {}", desktop);
            return desktop;
        }
        log::info("The desktop's language {} has no texts; English is used", desktop);
    } catch (const std::exception& e) {
        log::debug("Desktop language unavailable: {}", e.what());
    }
    return "en";
}

void ConfigStore::validate_config() {
    std::lock_guard lock(mutex_);
    validate_locked();
}

// The name is lower-cased here and in changed() alike, so profileTimeStamp and profiletimestamp
// are one key; the section is compared exactly as written.
void ConfigStore::mark_changed(const std::string& section, const std::string& name) {
    changed_.insert({section, to_lower(name)});
}

bool ConfigStore::changed(const std::string& section, const std::string& name) const {
    return changed_.count({section, to_lower(name)}) > 0;
}

void ConfigStore::on_save_failure(std::function<void(bool, const std::string&)> notice) {
    std::lock_guard lock(mutex_);
    save_failure_notice_ = std::move(notice);
}

// Passes on the first failure only. Without a registered notice the flag stays unset, so a failure
// during construction does not use up the one message. The notice runs while mutex_ is held: it
// may call the store from the same thread, but other threads wait for it.
void ConfigStore::report_save_failure(bool malformed) {
    if (save_failure_told_ || !save_failure_notice_)
        return;
    // Set before the call, so that a notice that throws, or that itself triggers a failing save,
    // is not called a second time.
    save_failure_told_ = true;
    try {
        save_failure_notice_(malformed, path_utf8(user_config_file_));
    } catch (const std::exception& e) {
        log::warning("Save failure notice failed: {}", e.what());
    }
}

// Reads user.ini again, lays this process's changes over it, stores the token and then replaces
// the file. Throws when the file is malformed or a write fails; changed_ is then kept for the next
// attempt. Expects mutex_ to be held.
void ConfigStore::save_locked() {
    // Several processes save this file: the lock serialises them and the atomic replace keeps
    // a reader from ever seeing half a file. Taken before the read, which the write builds on.
    InterProcessFileLock file_lock(fs::path(user_config_file_) += ".lock");
    if (!file_lock.try_lock_for(kSaveLockTimeout)) {
        log::warning("Could not lock {} within 5 s; saving anyway", user_config_file_.string());
    }

    std::error_code ec;
    // Remembered once for the whole save, so that the choice of keys and the sections added below
    // rest on the same answer.
    const bool exists = fs::is_regular_file(user_config_file_, ec);
    IniDocument doc;
    std::optional<std::string> on_disk;
    if (exists) {
        try {
            // The text is kept beside the parsed document, to be compared with the result before
            // writing.
            on_disk = IniDocument::read_text(user_config_file_.string());
            doc = IniDocument::parse_file_text(*on_disk, user_config_file_.string());
        } catch (const IniError& e) {
            log::error("Not saving {}: the file is malformed ({}); fix it by hand",
                       user_config_file_.string(), e.what());
            report_save_failure(true);
            throw ConfigError(std::string("Malformed configuration file: ") + e.what());
        }
    }
    // A file removed while the program runs is written whole again, as at the first start.
    const auto wanted = [&](const std::string& section, const std::string& name) {
        // If only language was set here and someone edited email in the file meanwhile, language
        // is replaced and the edited email stays.
        return !exists || write_whole_ || changed(section, name);
    };
    if (const auto* merged = config_.find("AUTH")) {
        // Every AUTH entry may be written, while [SETTINGS] below is limited to the listed keys. A
        // changed upload_url therefore stays in memory.
        for (const auto& [name, value] : merged->entries()) {
            if (wanted("AUTH", name))
                doc.ensure_section("AUTH").set(name, value);
        }
    } else if (!exists) {
        doc.ensure_section("AUTH");
    }
    // The token's place in user.ini is always empty: the token is in protected storage.
    if (IniSection* auth = doc.find("AUTH"); auth != nullptr && auth->has("oauth_token"))
        auth->set("oauth_token", "");
    if (!exists)
        doc.ensure_section("SETTINGS");
    if (const auto* merged = config_.find("SETTINGS")) {
        for (const ConfigKey& key : saved_settings_keys()) {
            const std::string name(key.name);
            auto value = merged->raw(name);
            if (value && wanted("SETTINGS", name))
                doc.ensure_section("SETTINGS").set(name, *value);
        }
    }

    // Only a token this process changed is written: another process may have stored a newer
    // one meanwhile, and a token this process could not read must not be replaced by nothing.
    // It goes to protected storage first: if that fails, user.ini is left as it was.
    token_->save();
    try {
        // Most saves change nothing (each start saves once or twice): a file that already holds
        // these bytes is left alone, which spares a flush to disk of about a millisecond each.
        const std::string text = doc.serialize();
        if (!on_disk || *on_disk != text)
            write_file_atomically(user_config_file_, text);
    } catch (const std::exception& e) {
        log::error("Could not save {}: {}", user_config_file_.string(), e.what());
        report_save_failure(false);
        // Thrown on to the caller after the notice, so each caller decides whether a failed save
        // matters: validation logs it, save_config lets it through.
        throw;
    }
    // Also reached when the file already held the same bytes, since the changes are on disk either
    // way.
    changed_.clear();
    write_whole_ = false;
    log::info("User configuration saved successfully.");
}

void ConfigStore::save_config() {
    std::lock_guard lock(mutex_);
    save_locked();
}

// Returns nullopt for a missing section or key, but "" for a key that is present and empty. The
// fallback version below therefore does not replace an empty value.
std::optional<std::string> ConfigStore::get(ConfigKey key) const {
    std::lock_guard lock(mutex_);
    const auto* s = config_.find(std::string(key.section));
    const std::string name(key.name);
    if (s == nullptr || !s->has(name))
        return std::nullopt;
    return s->get(name);
}

std::string ConfigStore::get(ConfigKey key, const std::string& fallback) const {
    return get(key).value_or(fallback);
}

long long ConfigStore::get_int(ConfigKey key) const {
    std::lock_guard lock(mutex_);
    return config_.section(std::string(key.section)).get_int(std::string(key.name));
}

bool ConfigStore::get_bool(ConfigKey key) const {
    std::lock_guard lock(mutex_);
    return config_.section(std::string(key.section)).get_bool(std::string(key.name));
}

// Marks the key even when the value is the same as before, so the next save writes it over an edit
// made in the file meanwhile, if the key is one that a save writes.
void ConfigStore::set(ConfigKey key, const std::string& value) {
    std::lock_guard lock(mutex_);
    config_.ensure_section(std::string(key.section)).set(std::string(key.name), value);
    mark_changed(std::string(key.section), std::string(key.name));
}

// A missing or blank base_dir reaches the platform manager as "", which leaves the choice of
// folder to it.
std::string ConfigStore::get_base_path() const {
    const std::string configured = trim(get(key::base_dir, ""));
    return platform_manager_->resolve_upload_path(configured).string();
}

// Certificates go unchecked only if skip_ssl_verify is true and development mode is on. With the
// setting true in normal mode the result is still true.
bool ConfigStore::requests_verify() const {
    try {
        std::lock_guard lock(mutex_);
        const auto* settings = config_.find("SETTINGS");
        const bool skip = settings != nullptr && settings->has("skip_ssl_verify") &&
                          settings->get_bool("skip_ssl_verify");
        return !(skip && is_dev_mode_);
    } catch (const std::exception&) {
        // A value that cannot be read as a boolean keeps verification on.
        return true;
    }
}

// Reads the stored time as local time in the given format, which must be the one it was written
// with. A missing, empty or unreadable value is logged and answered with a time in the past
// instead of an exception.
std::chrono::system_clock::time_point ConfigStore::get_last_check(const std::string& format) const {
    std::string text;
    std::string error;
    if (auto value = get(key::last_check)) {
        text = *value;
        if (auto parsed = parse_local(text, format))
            return *parsed;
        error = "time data '" + text + "' does not match format '" + format + "'";
    } else {
        error = "No option 'last_check' in section: 'SETTINGS'";
    }
    log::error("Error reading last_check from config: {}", error);
    // 20 days ago is further back than the default interval of 5 days, so an update check is then
    // due at once; with an interval of 30 days it would not be.
    return clock_->now() - std::chrono::hours(24 * 20);
}

// Due once more than the interval has passed: with 5 days, more than 120 hours after the last
// check. Reads last_check in the default format, and throws IniError when the interval is no whole
// number.
bool ConfigStore::can_update() const {
    const long long days = get_int(key::update_check_interval_days);
    return get_last_check() < clock_->now() - std::chrono::hours(24 * days);
}

// Records the current time and saves at once, along with any other unsaved changes. If the save
// fails the exception reaches the caller, while the new time stays in memory.
void ConfigStore::set_last_check(const std::string& format) {
    const std::string text = format_local(clock_->now(), format);
    std::lock_guard lock(mutex_);
    config_.ensure_section("SETTINGS").set("last_check", text);
    mark_changed("SETTINGS", "last_check");
    save_locked();
    log::info("last_check updated: {}", text);
}

LocaleSearch ConfigStore::locale_search() const {
    return options_.locale_search ? *options_.locale_search : LocaleSearch::from_runtime();
}

// The new file's folder becomes the base folder, where load_config looks for config_dev.ini or
// config_prod.ini; user.ini and the token storage stay where they are.
void ConfigStore::set_config_file(const fs::path& config_file) {
    {
        std::lock_guard lock(mutex_);
        config_file_ = config_file;
    }
    load_config();
}

// Needs no lock, because user_config_file_ is set in the constructor and not changed afterwards.
fs::path ConfigStore::log_dir() const {
    return user_config_file_.empty() ? fs::path() : user_config_file_.parent_path() / "logs";
}

std::string ConfigStore::token() const {
    std::lock_guard lock(mutex_);
    return token_->token();
}

// Leaves changed_ alone: the custody keeps track of its own change, and the next save has it write
// the token.
void ConfigStore::set_token(const std::string& token) {
    std::lock_guard lock(mutex_);
    token_->set(token);
}

}  // namespace quibex
