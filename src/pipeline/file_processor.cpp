#include "pipeline/file_processor.h"
#include "common/path_text.h"
#include "pipeline/path_below.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <system_error>

#include "common/py_json.h"
#include "common/sha256.h"
#include "common/strings.h"
#include "common/time_format.h"
#include "config/config_store.h"
#include "config/store_texts.h"
#include "localization/placeholders.h"
#include "logging/log.h"
#include "notifications/notification_service.h"
#include "pipeline/name_fit.h"
#include "pipeline/retry_marker.h"
#include "pipeline/sendable_name.h"
#include "pipeline/staging_record.h"
#include "pipeline/tree_folders.h"
#include "platform/file_lock.h"
#include "platform/file_moves.h"

namespace quibex {

namespace fs = std::filesystem;

namespace {

constexpr int kDefaultBackupDays = 90;
constexpr int kMaxBackupDays = 36500;

std::chrono::system_clock::time_point mtime_of(const fs::path& path) {
    return std::chrono::file_clock::to_sys(fs::last_write_time(path));
}

std::optional<std::chrono::system_clock::time_point> parse_date_folder(const std::string& name) {
    static const std::regex pattern(R"((\d{4})-(\d{2})-(\d{2}))");
    std::smatch m;
    if (!std::regex_match(name, m, pattern))
        return std::nullopt;
    const int month = std::stoi(m[2]);
    const int day = std::stoi(m[3]);
    const std::chrono::year_month_day ymd{std::chrono::year{std::stoi(m[1])},
                                          std::chrono::month{unsigned(month)},
                                          std::chrono::day{unsigned(day)}};
    if (!ymd.ok())
        return std::nullopt;
    return parse_local(name + " 00:00:00", "%Y-%m-%d %H:%M:%S");
}

// Whether `file` is in `paths`, which holds resolved paths: the folders a record names and
// the watched folders may reach the same place by different spellings.
bool listed_in(const std::set<fs::path>& paths, const fs::path& file) {
    if (paths.empty())
        return false;
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(file, ec);
    return !ec && paths.count(resolved) > 0;
}

}  // namespace

const std::vector<std::string>& builtin_allowed_extensions() {
    static const std::vector<std::string> list{
        "csv", "ods",  "xls",  "xlsb", "xlsm", "xlsx", "eml",  "msg", "odp", "ppt", "pptm", "pptx",
        "doc", "docm", "docx", "htm",  "html", "mht",  "odt",  "rtf", "txt", "wpd", "wps",  "xml",
        "xps", "pdf",  "tif",  "tiff", "bmp",  "gif",  "jpeg", "jpg", "png", "zip", "dxf"};
    return list;
}

std::string last_extension(const std::string& filename) {
    const auto dot = filename.rfind('.');
    // A leading dot alone (".profile") is a hidden name, not an extension.
    if (dot == std::string::npos || dot == 0)
        return "";
    return to_lower(filename.substr(dot));
}

namespace {

// A name free in `folder` for which `taken` answers false: the name itself, else stem_k + tail.
template <typename Taken>
std::string first_free_name(const std::string& name, Taken taken) {
    if (!taken(name))
        return name;
    const auto dot = name.find('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string tail = dot == std::string::npos ? "" : name.substr(dot);
    for (int k = 1;; ++k) {
        std::string candidate = fit_name(stem + "_" + std::to_string(k) + tail);
        if (!taken(candidate))
            return candidate;
    }
}

}  // namespace

std::string free_name_in(const fs::path& folder, const std::string& name) {
    return first_free_name(name, [&](const std::string& candidate) {
        std::error_code ec;
        return fs::exists(folder / utf8_path(candidate), ec);
    });
}

std::string free_staging_name(const fs::path& folder, const std::string& name) {
    // The record's name must be free too: writing it would replace a user's "<name>.metadata".
    return first_free_name(name, [&](const std::string& candidate) {
        std::error_code ec;
        const fs::path path = folder / utf8_path(candidate);
        return fs::exists(path, ec) || fs::exists(staging_record_path(path), ec);
    });
}

FileProcessor::FileProcessor(std::shared_ptr<ConfigStore> config, std::shared_ptr<Clock> clock,
                             BaseNotificationService* notifier)
    : config_(std::move(config)),
      clock_(clock ? std::move(clock) : system_clock()),
      notifier_(notifier) {
    long long days = kDefaultBackupDays;
    try {
        days = config_->get_int(key::days_to_keep_backup);
    } catch (const std::exception&) {
    }
    // Retention far beyond any real need would overflow the cut-off date and purge everything.
    if (days < 1) {
        log::warning("days_to_keep_backup = {} keeps nothing; keeping {} days instead", days,
                     kDefaultBackupDays);
        days = kDefaultBackupDays;
    } else if (days > kMaxBackupDays) {
        log::warning("days_to_keep_backup = {} is beyond {} days; keeping {} days", days,
                     kMaxBackupDays, kMaxBackupDays);
        days = kMaxBackupDays;
    }
    days_to_keep_backup_ = static_cast<int>(days);
    temp_dir_name_ = config_->get(key::temp_dir_name, "temp");
    backup_dir_name_ = config_->get(key::backup_dir_name, "backup");
    const std::string setting = config_->get(key::allowed_extensions, "");
    if (trim(setting).empty()) {
        allowed_ = builtin_allowed_extensions();
    } else {
        for (const auto& entry : split(setting, ',')) {
            std::string ext = to_lower(trim(entry));
            while (!ext.empty() && ext.front() == '.')
                ext.erase(0, 1);
            if (!trim(entry).empty())
                allowed_.push_back(ext);
        }
    }
    for (const auto& ext : allowed_)
        allowed_set_.insert("." + ext);
}

fs::path FileProcessor::base_path() const {
    return utf8_path(config_->get_base_path());
}

fs::path FileProcessor::get_temp_dir() const {
    fs::path dir = temp_dir_path();
    fs::create_directories(dir);
    return dir;
}

fs::path FileProcessor::temp_dir_path() const {
    return base_path() / "System" / utf8_path(temp_dir_name_);
}

fs::path FileProcessor::get_backup_root() const {
    fs::path dir = base_path() / utf8_path(backup_dir_name_);
    fs::create_directories(dir);
    return dir;
}

fs::path FileProcessor::get_unsupported_root() const {
    fs::path dir = base_path() / "Unsupported Files";
    fs::create_directories(dir);
    return dir;
}

std::string FileProcessor::get_category(const fs::path& temp_file) const {
    const fs::path relative = path_below(temp_file, temp_dir_path());
    if (!relative.empty()) {
        auto it = relative.begin();
        const fs::path first = *it;
        if (++it != relative.end())
            return path_utf8(first);
    }
    return path_utf8(temp_file.parent_path().filename());
}

std::vector<fs::path> FileProcessor::iter_source_files(const fs::path& src_dir) const {
    std::vector<fs::path> files;
    std::error_code ec;
    auto it = fs::recursive_directory_iterator(src_dir,
                                               fs::directory_options::skip_permission_denied, ec);
    if (ec) {
        log::debug("Scan of {} failed: {}", src_dir.string(), ec.message());
        return files;
    }
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) {
            log::debug("Scan of {} failed: {}", src_dir.string(), ec.message());
            break;
        }
        try {
            const fs::path& path = it->path();
            if (path_utf8(path.filename()).starts_with(".")) {
                if (it->is_directory())
                    it.disable_recursion_pending();
                continue;
            }
            // The walk does not follow links to directories, so a regular file that is no link
            // itself lies inside the watched directory also once paths are resolved; resolving
            // each one would cost a dozen system calls per file.
            if (it->is_symlink() || !it->is_regular_file())
                continue;
            files.push_back(path);
        } catch (const std::exception&) {
            // An entry whose tests fail is passed over.
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool FileProcessor::file_in_use(const fs::path& file_path) const {
    try {
        return config_->platform_manager().is_file_locked(file_path);
    } catch (const std::exception& e) {
        log::debug("Platform lock test failed for {}: {}", file_path.string(), e.what());
    }
    // Opening for appending must never create the file: one renamed or deleted since the
    // listing would come back as an empty document.
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(file_path, ec)))
        return true;
    std::fstream out(file_path, std::ios::in | std::ios::out | std::ios::app | std::ios::binary);
    if (!out)
        return true;
    out.flush();
    return !out;
}

std::optional<fs::path> FileProcessor::move_to_unsupported(const fs::path& file_path,
                                                           const fs::path& src_dir,
                                                           const std::string& reason,
                                                           const std::string& suffix) {
    try {
        const auto now = clock_->now();
        const std::string name = path_utf8(file_path.filename());
        // "retry1__" alone cleans to nothing; the file keeps its name then.
        const std::string cleaned =
            clean_retry_marker(name).empty() ? name : clean_retry_marker(name);
        const fs::path folder = create_unique_folder(
            get_unsupported_root() / format_local(now, "%Y-%m-%d") / src_dir.filename(),
            make_perfile_folder_name(cleaned, now));
        const fs::path original = fs::absolute(file_path).parent_path() / utf8_path(cleaned);
        try {
            move_file(file_path, folder / utf8_path(stored_document_name(cleaned)));
        } catch (const std::exception&) {
            std::error_code ec;
            fs::remove(folder, ec);
            throw;
        }
        nlohmann::ordered_json record;
        record["filename"] = cleaned;
        record["original_path"] = path_utf8(original);
        record["move_timestamp"] = format_local(now, "%Y-%m-%d %H:%M:%S");
        record["reason"] = reason;
        record["extension"] = suffix;
        write_file_atomically(folder / TREE_RECORD_NAME, dump_record(record, 4), false);
        return folder;
    } catch (const std::exception& e) {
        log::error("Failed to move file {} to unsupported: {}", file_path.string(), e.what());
        return std::nullopt;
    }
}

fs::path FileProcessor::stage_one(const fs::path& file, const fs::path& src_dir) {
    // The folders below are made on the way (create_directories), whatever has gone meanwhile.
    const fs::path temp = temp_dir_path();
    fs::path target_dir = temp / src_dir.filename();
    const fs::path relative_parent = file.parent_path().lexically_relative(src_dir);
    if (!relative_parent.empty() && relative_parent != ".")
        target_dir /= relative_parent;
    fs::create_directories(target_dir);
    const std::string name = path_utf8(file.filename());
    const fs::path target = target_dir / utf8_path(free_staging_name(target_dir, name));
    const fs::path original =
        fs::absolute(file).parent_path() / utf8_path(clean_retry_marker(name));

    StagingRecord record;
    record.original_path = path_utf8(original);
    record.staged_at = datetime_with_micros(clock_->now());
    const fs::path record_path = staging_record_path(target);
    // The record goes first: a file in the staging area without its record would not be
    // known as this run's, and a record alone is a leftover that recovery removes.
    try {
        write_staging_record(record_path, record);
    } catch (const std::exception& e) {
        log::error("Failed to stage {} -> {}: {}", file.string(), target.string(), e.what());
        throw;
    }
    try {
        // The move never replaces a file; a rename that cannot work falls back to copy-and-delete.
        move_file(file, target);
    } catch (const std::exception& e) {
        std::error_code ec;
        fs::remove(record_path, ec);
        log::error("Failed to stage {} -> {}: {}", file.string(), target.string(), e.what());
        throw;
    }
    log::info("Staged: {} -> {}", file.string(), target.string());
    return target;
}

std::vector<fs::path> FileProcessor::collect_ready_files(
    const std::vector<fs::path>& upload_directories, bool skip_cutoff,
    std::vector<FailureRecord>* not_staged, const std::set<fs::path>& ready_now) {
    get_temp_dir();
    std::vector<fs::path> staged;
    std::vector<SetAside> set_aside;
    const auto set_aside_as = [&](const fs::path& file, const fs::path& dir, const char* reason,
                                  const std::string& suffix) {
        if (auto folder = move_to_unsupported(file, dir, reason, suffix))
            set_aside.push_back({clean_retry_marker(path_utf8(file.filename())), *folder});
    };
    const auto cutoff = clock_->now() - std::chrono::seconds(AGE_DELAY_SECONDS);
    for (const auto& dir : upload_directories) {
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) {
            log::warning("Upload directory missing: {}", dir.string());
            continue;
        }
        const auto files = iter_source_files(dir);
        std::map<fs::path, std::set<std::string>> names_by_folder;
        for (const auto& f : files) {
            names_by_folder[f.parent_path()].insert(
                to_lower(clean_retry_marker(path_utf8(f.filename()))));
        }
        for (const auto& file : files) {
            if (!fs::is_regular_file(fs::symlink_status(file, ec)))
                continue;
            const std::string name = path_utf8(file.filename());
            if (name.ends_with(".tmp"))
                continue;
            const std::string cleaned = clean_retry_marker(name);
            if (is_companion_name(cleaned)) {
                const std::string partner = to_lower(cleaned.substr(0, cleaned.size() - 4));
                if (names_by_folder[file.parent_path()].count(partner) == 0) {
                    log::info("Moving dangling .dx_ file to Unsupported: {}", file.string());
                    set_aside_as(file, dir, "dangling_dx_file", ".dx_");
                    continue;
                }
            }
            const std::string ext = last_extension(name);
            // The service refuses a whole batch for one such name: set it aside, or it would
            // take its innocent batch-mates into quarantine with it.
            if (auto problem = unsendable_name_problem(cleaned)) {
                log::warning("Moving file with a name the service refuses ({}) to Unsupported: {}",
                             *problem, file.string());
                set_aside_as(file, dir, "unsupported_file_name", ext);
                continue;
            }
            if (!allowed_set_.empty() && allowed_set_.count(ext) == 0) {
                log::info("Moving file with disallowed extension {} to Unsupported: {}", ext,
                          file.string());
                set_aside_as(file, dir, "unsupported_extension", ext);
                continue;
            }
            try {
                if (!skip_cutoff && !listed_in(ready_now, file) && mtime_of(file) > cutoff)
                    continue;
                if (file_in_use(file)) {
                    log::debug("Locked file skipped: {}", name);
                    continue;
                }
                // An unreadable file would fail its whole batch at the upload.
                if (!std::ifstream(file, std::ios::binary))
                    throw std::runtime_error("the file cannot be read");
                staged.push_back(stage_one(file, dir));
            } catch (const std::exception& e) {
                log::error("Error staging {}: {}", file.string(), e.what());
                if (not_staged != nullptr)
                    not_staged->push_back({file, e.what()});
            }
        }
    }
    if (!set_aside.empty())
        notify_skipped(set_aside);
    return staged;
}

void FileProcessor::notify_skipped(const std::vector<SetAside>& set_aside) {
    try {
        const auto texts = open_texts(*config_);
        std::string title = texts->translate("skipped_files_title", "Unsupported Files Skipped");
        // The folder of the day and category when all went there, else the day's folder.
        fs::path where = set_aside.front().folder.parent_path();
        for (const SetAside& file : set_aside)
            if (file.folder.parent_path() != set_aside.front().folder.parent_path()) {
                where = where.parent_path();
                break;
            }
        std::string message =
            set_aside.size() == 1
                ? fill_placeholders(
                      texts->translate("skipped_file_message",
                                       "{0} cannot be uploaded and was moved to {1}."),
                      {set_aside.front().name, path_utf8(where)})
                // The locale texts name a file and the folder as {1} and {2}; the English
                // default gives the count alone.
                : fill_placeholders(
                      texts->translate("skipped_files_message",
                                       "{} file(s) skipped (unsupported format)."),
                      {std::to_string(set_aside.size()), set_aside.front().name, path_utf8(where)});
        BaseNotificationService& service =
            notifier_ != nullptr ? *notifier_ : get_notification_service();
        // A warning: the user may want to convert the file and drop it again.
        service.notify(title, message, "warn");
    } catch (const std::exception& e) {
        log::debug("Skipped-files notification failed: {}", e.what());
    }
}

void FileProcessor::backup_files(const std::vector<fs::path>& uploaded_files) {
    if (uploaded_files.empty())
        return;
    const auto now = clock_->now();
    const fs::path date_dir = get_backup_root() / format_local(now, "%Y-%m-%d");
    struct Planned {
        fs::path file;
        std::string cleaned;
        fs::path folder;
        fs::path destination;
    };
    std::vector<Planned> plan;
    std::vector<Receipt> receipts_due;
    for (const auto& file : uploaded_files) {
        try {
            std::error_code ec;
            if (!fs::exists(file, ec))
                continue;
            Planned p{file, clean_retry_marker(path_utf8(file.filename())), {}, {}};
            p.folder = create_unique_folder(date_dir / utf8_path(get_category(file)),
                                            make_perfile_folder_name(p.cleaned, clock_->now()));
            p.destination = p.folder / utf8_path(stored_document_name(p.cleaned));
            receipts_due.push_back({format_local(clock_->now(), "%Y-%m-%d %H:%M:%S"),
                                    take_delivery(file, p.cleaned), path_utf8(p.destination)});
            plan.push_back(std::move(p));
        } catch (const std::exception& e) {
            log::error("Backup processing failed for {}: {}", file.string(), e.what());
        }
    }
    // All receipts of the call reach the disk in one flush, before any file moves: a file in
    // the backup tree always has its receipt, and a batch costs one flush, not one per file.
    try {
        receipts().append(receipts_due);
    } catch (const std::exception& e) {
        log::error("Receipts could not be written; {} delivered files stay staged: {}", plan.size(),
                   e.what());
        for (const auto& p : plan) {
            std::error_code ec;
            fs::remove(p.folder, ec);
        }
        return;
    }
    // Emptied staging folders go once the whole call is done: a look per file would list the
    // staging folder, with every file still waiting in it, once for each file.
    std::set<fs::path> left_folders;
    for (const auto& [file, cleaned, folder, destination] : plan) {
        try {
            std::error_code ec;
            try {
                move_file(file, destination);
            } catch (const std::exception& e) {
                log::error("Backup move failed for {}: {}", file.string(), e.what());
                fs::remove(folder, ec);
                continue;
            }
            if (fs::file_size(destination, ec) == 0 && !ec) {
                log::warning("Backed up file has zero size: {}", destination.string());
            }
            std::string original = "Unknown";
            const fs::path record_path = staging_record_path(file);
            // Anything at the record's name that is not our record stays where it is.
            if (auto staging = read_staging_record(record_path)) {
                original = staging->original_path;
                fs::remove(record_path, ec);
            }
            try {
                nlohmann::ordered_json record;
                record["filename"] = cleaned;
                record["original_path"] = original;
                record["backup_timestamp"] = format_local(clock_->now(), "%Y-%m-%d %H:%M:%S");
                record["status"] = "success";
                write_file_atomically(folder / TREE_RECORD_NAME, dump_record(record, 4), false);
            } catch (const std::exception& e) {
                log::error("Failed to create backup metadata: {}", e.what());
            }
            left_folders.insert(file.parent_path());
        } catch (const std::exception& e) {
            log::error("Backup processing failed for {}: {}", file.string(), e.what());
        }
    }
    for (const auto& folder : left_folders)
        cleanup_empty_parents(folder);
}

void FileProcessor::expect_receipt(const fs::path& staged, Delivery delivery) {
    std::lock_guard lock(deliveries_mutex_);
    deliveries_[staged] = std::move(delivery);
}

ReceiptBook FileProcessor::receipts() const {
    return ReceiptBook(receipts_folder(base_path()));
}

Delivery FileProcessor::take_delivery(const fs::path& staged, const std::string& cleaned) {
    {
        std::lock_guard lock(deliveries_mutex_);
        auto it = deliveries_.find(staged);
        if (it != deliveries_.end()) {
            Delivery delivery = std::move(it->second);
            deliveries_.erase(it);
            return delivery;
        }
    }
    // Only here is a file read a second time: the answer of the run that sent it is lost.
    Delivery delivery;
    std::error_code ec;
    const fs::path relative = path_below(staged.parent_path(), temp_dir_path());
    delivery.relative_path = cleaned;
    if (!relative.empty()) {
        std::string folders;
        for (const auto& part : relative)
            folders += path_utf8(part) + "/";
        delivery.relative_path = folders + cleaned;
    }
    delivery.size = fs::file_size(staged, ec);
    try {
        delivery.sha256 = sha256_file_hex(staged);
    } catch (const std::exception&) {
    }
    delivery.answer = "recovered after an interrupted run";
    return delivery;
}

void FileProcessor::mark_delivered(const std::vector<fs::path>& uploaded_files) {
    for (const auto& file : uploaded_files) {
        const fs::path record_path = staging_record_path(file);
        std::error_code ec;
        if (!fs::exists(file, ec))
            continue;
        // Read once: this runs between two batches, while the service waits for the next.
        std::optional<StagingRecord> record = read_staging_record(record_path);
        if (!record) {
            // A file there that is not our record stays as it is; without a record (its
            // writing failed), one is made: the mark matters more.
            if (fs::exists(record_path, ec))
                continue;
            record = StagingRecord{"Unknown", ""};
        }
        record->delivered = true;
        try {
            write_staging_record(record_path, *record);
        } catch (const std::exception& e) {
            log::warning("Could not mark {} as delivered: {}", file.string(), e.what());
        }
    }
}

void FileProcessor::cleanup_empty_parents(const fs::path& start_path) const {
    std::error_code ec;
    const fs::path temp = fs::weakly_canonical(temp_dir_path(), ec);
    fs::path current = start_path;
    while (!current.empty()) {
        const fs::path resolved = fs::weakly_canonical(current, ec);
        if (ec || resolved == temp || resolved == resolved.root_path())
            return;
        // Only folders inside the staging area are ever removed.
        const fs::path relative = resolved.lexically_relative(temp);
        if (relative.empty() || *relative.begin() == "..")
            return;
        if (fs::exists(current, ec)) {
            if (!fs::is_directory(current, ec) || !fs::is_empty(current, ec) || ec)
                return;
            fs::remove(current, ec);
            if (ec)
                return;
        }
        current = current.parent_path();
    }
}

int FileProcessor::cleanup_old_backups() {
    const auto now = clock_->now();
    const auto cutoff = now - std::chrono::hours(24) * days_to_keep_backup_;
    // Whatever the settings or the clock say, today's backups (and any dated later) stay.
    const auto today = parse_date_folder(format_local(now, "%Y-%m-%d"));
    int removed = 0;
    std::error_code ec;
    const fs::path root = get_backup_root();
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code item_ec;
        if (!it->is_directory(item_ec))
            continue;
        auto date = parse_date_folder(it->path().filename().string());
        if (!date || *date >= cutoff || !today || *date >= *today)
            continue;
        fs::remove_all(it->path(), item_ec);
        ++removed;
        log::info("Removed old backup folder: {}", it->path().string());
    }
    // Receipts go with their backups, by the date of the cut-off: they may outlive a backup
    // by a day, never the other way round.
    try {
        receipts().prune(format_local(cutoff, "%Y-%m-%d"));
    } catch (const std::exception& e) {
        log::warning("Old receipts could not be removed: {}", e.what());
    }
    return removed;
}

int FileProcessor::scan_pending_files(const std::vector<fs::path>& upload_directories,
                                      const std::set<fs::path>& ready_now) {
    int count = 0;
    const auto cutoff = clock_->now() - std::chrono::seconds(AGE_DELAY_SECONDS);
    for (const auto& dir : upload_directories) {
        std::error_code ec;
        if (!fs::is_directory(dir, ec))
            continue;
        for (const auto& file : iter_source_files(dir)) {
            try {
                const std::string name = path_utf8(file.filename());
                if (name.ends_with(".tmp") || is_companion_name(name))
                    continue;
                if (!listed_in(ready_now, file) && mtime_of(file) > cutoff)
                    continue;
                if (file_in_use(file))
                    continue;
                ++count;
            } catch (const std::exception&) {
            }
        }
    }
    return count;
}

}  // namespace quibex
