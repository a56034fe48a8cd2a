#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/clock.h"
#include "pipeline/companion_name.h"
#include "pipeline/receipt_book.h"
#include "pipeline/upload_manager.h"

namespace quibex {

class ConfigStore;
class BaseNotificationService;

inline constexpr int AGE_DELAY_SECONDS = 60;

// The built-in list of uploadable extensions (without dots).
const std::vector<std::string>& builtin_allowed_extensions();

// Takes possession of ready files (staging, with a record of where each came from), sets aside
// what may not be uploaded, backs delivered files up in dated folders and purges old backups.
// Every move is a rename first and a copy-and-delete where a rename fails; no existing file
// is ever replaced. No single file's failure leaves an operation as an error.
class FileProcessor {
  public:
    explicit FileProcessor(std::shared_ptr<ConfigStore> config,
                           std::shared_ptr<Clock> clock = nullptr,
                           BaseNotificationService* notifier = nullptr);

    std::filesystem::path get_temp_dir() const;
    // The staging area's path without making it: for working out where a staged file lies.
    std::filesystem::path temp_dir_path() const;
    std::filesystem::path get_backup_root() const;
    std::filesystem::path get_unsupported_root() const;
    std::string get_category(const std::filesystem::path& temp_file) const;

    // `not_staged`, when given, receives the ready files that could not be staged, with why:
    // they stay where they are, but the cycle must not pass them over in silence.
    // Files in `ready_now` skip the age test: they had aged before (returned from the staging
    // area of an interrupted run).
    std::vector<std::filesystem::path> collect_ready_files(
        const std::vector<std::filesystem::path>& upload_directories, bool skip_cutoff = false,
        std::vector<FailureRecord>* not_staged = nullptr,
        const std::set<std::filesystem::path>& ready_now = {});
    // Each file's receipt is written and flushed before the file moves: a file in the backup
    // tree always has one. A file whose receipt cannot be written stays where it is.
    void backup_files(const std::vector<std::filesystem::path>& uploaded_files);
    // What the service said about a delivered staged file, for its receipt at the backup.
    void expect_receipt(const std::filesystem::path& staged, Delivery delivery);
    ReceiptBook receipts() const;
    // Notes in each file's staging record that the service has it, so a run cut short before
    // the backup backs it up at the next start instead of sending it again.
    void mark_delivered(const std::vector<std::filesystem::path>& uploaded_files);
    int cleanup_old_backups();
    int scan_pending_files(const std::vector<std::filesystem::path>& upload_directories,
                           const std::set<std::filesystem::path>& ready_now = {});

    void cleanup_empty_parents(const std::filesystem::path& start_path) const;
    // The folder the file now lies in below the Unsupported tree; nothing when it could not be
    // moved (logged).
    std::optional<std::filesystem::path> move_to_unsupported(const std::filesystem::path& file_path,
                                                             const std::filesystem::path& src_dir,
                                                             const std::string& reason,
                                                             const std::string& suffix);
    std::vector<std::filesystem::path> iter_source_files(
        const std::filesystem::path& src_dir) const;
    bool file_in_use(const std::filesystem::path& file_path) const;

    const std::set<std::string>& allowed_extensions_set() const { return allowed_set_; }
    ConfigStore& config() const { return *config_; }
    Clock& clock() const { return *clock_; }

  private:
    std::filesystem::path base_path() const;
    // The staged path; throws with the reason when the file could not be staged.
    std::filesystem::path stage_one(const std::filesystem::path& file,
                                    const std::filesystem::path& src_dir);
    struct SetAside {
        std::string name;
        std::filesystem::path folder;
    };
    // Names the first file and where it went, and how many others went with it.
    void notify_skipped(const std::vector<SetAside>& set_aside);
    // The delivery noted for `staged`, or one rebuilt from the file itself (a run cut short
    // between the answer and the backup leaves nothing else).
    Delivery take_delivery(const std::filesystem::path& staged, const std::string& cleaned);

    std::shared_ptr<ConfigStore> config_;
    std::shared_ptr<Clock> clock_;
    BaseNotificationService* notifier_;
    int days_to_keep_backup_;
    std::string temp_dir_name_;
    std::string backup_dir_name_;
    std::vector<std::string> allowed_;
    std::set<std::string> allowed_set_;
    std::mutex deliveries_mutex_;
    std::map<std::filesystem::path, Delivery> deliveries_;
};

// The file's last extension, lower-cased with its dot; empty without one.
std::string last_extension(const std::string& filename);
// A name that does not exist in `folder`: the name itself, else stem_k + tail for k = 1, 2, ...
std::string free_name_in(const std::filesystem::path& folder, const std::string& name);
// Like free_name_in, and the staging record's name beside it is free as well.
std::string free_staging_name(const std::filesystem::path& folder, const std::string& name);

}  // namespace quibex
