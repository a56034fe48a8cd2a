// The upload cycle of UploadScheduler, in its steps: the authentication gate, stage (ready
// files into the staging area, each with its record), send (UploadManager batches, each backed
// up once acknowledged) and settle (failures to the queue, metrics, old backups pruned).
#include <algorithm>
#include <utility>

#include "auth/auth_app.h"
#include "auth/validation_message.h"
#include "common/path_text.h"
#include "common/serial_work.h"
#include "config/config_store.h"
#include "logging/log.h"
#include "pipeline/companion_name.h"
#include "pipeline/delivery_journal.h"
#include "pipeline/file_processor.h"
#include "pipeline/metrics.h"
#include "pipeline/upload_scheduler.h"

namespace quibex {

namespace fs = std::filesystem;

std::pair<int, int> UploadScheduler::run_upload_cycle(bool manual,
                                                      const ProgressCallback& external_callback,
                                                      std::optional<int> timeout_override,
                                                      const CancelEvent* cancel_event,
                                                      bool* gate_passed) {
    recover_orphaned_temp_files();
    const bool passed = pass_auth_gate(manual);
    if (gate_passed != nullptr)
        *gate_passed = passed;
    if (!passed)
        return {0, 0};
    const StagedFiles staged = stage(manual);
    // Whatever happens below, these files stop being this cycle's own when it ends.
    struct Release {
        UploadScheduler& scheduler;
        const std::vector<fs::path>& files;
        ~Release() { scheduler.release_in_flight(files); }
    } release{*this, staged.files};
    // Files that could not be staged stay where they are; they count as failed, so a run
    // never reports success while files it should have sent stay behind.
    if (staged.files.empty())
        return {0, static_cast<int>(staged.not_staged.size())};
    const BatchResult result =
        send(staged.files, external_callback, timeout_override, cancel_event);
    return settle(staged, result);
}

bool UploadScheduler::pass_auth_gate(bool manual) {
    if (!hooks_.auth_app) {
        log::warning("Auth app not available for pre-upload check");
        return false;
    }
    std::pair<bool, bool> validation;
    try {
        if (hooks_.before_auth_check)
            hooks_.before_auth_check();
        validation = hooks_.auth_app->validate_token();
    } catch (const std::exception& e) {
        log::error("Network error during pre-upload check: {}", e.what());
        return false;
    }
    const ValidationOutcome outcome = hooks_.auth_app->last_validation();
    // The gate ends a cycle quietly; a manual cycle also says why on the console, and a sign-in
    // the service refused is said in every mode, since nothing else will tell a headless user.
    auto skipped = [&](bool warning, const char* line) {
        if (warning) {
            log::warning("{}", line);
        } else {
            log::info("{}", line);
        }
        if (manual) {
            console_ << "Upload skipped - " << validation_problem(outcome) << std::endl;
        }
        if (outcome.kind == ValidationOutcome::Kind::Refused) {
            console_ << sign_in_again_line() << std::endl;
            if (hooks_.on_sign_in_refused)
                hooks_.on_sign_in_refused();
        }
        return false;
    };
    if (!validation.first)
        return skipped(true, "Upload cycle aborted - server unreachable or network error");
    if (config_->token().empty() && outcome.kind != ValidationOutcome::Kind::Refused) {
        return skipped(false, "Upload cycle skipped - no OAuth token present");
    }
    if (!validation.second)
        return skipped(true, "Upload cycle aborted - token invalid server-side");
    return true;
}

UploadScheduler::StagedFiles UploadScheduler::stage(bool manual) {
    StagedFiles staged;
    {
        std::lock_guard lock(cycle_lock_);
        staged.files = processor_->collect_ready_files(
            upload_directories_, manual, &staged.not_staged, std::exchange(ready_now_, {}));
        std::lock_guard in_flight_lock(in_flight_mutex_);
        in_flight_.insert(staged.files.begin(), staged.files.end());
    }
    const int unstaged = static_cast<int>(staged.not_staged.size());
    for (const auto& [file, reason] : staged.not_staged) {
        if (manual)
            console_ << "Could not take " << path_utf8(file) << ": " << reason << std::endl;
    }
    if (staged.files.empty()) {
        if (unstaged > 0) {
            log::warning("Upload cycle: {} ready files could not be staged", unstaged);
        } else {
            log::info("Upload cycle: no files found");
        }
        return staged;
    }
    log::info("Upload cycle: staged {} files", staged.files.size());
    if (manual)
        console_ << "Staged " << staged.files.size() << " file(s) for upload" << std::endl;
    return staged;
}

void UploadScheduler::release_in_flight(const std::vector<fs::path>& files) {
    std::lock_guard lock(in_flight_mutex_);
    for (const auto& f : files) {
        auto it = in_flight_.find(f);
        if (it != in_flight_.end())
            in_flight_.erase(it);
    }
}

BatchResult UploadScheduler::send(const std::vector<fs::path>& staged,
                                  const ProgressCallback& external_callback,
                                  std::optional<int> timeout_override,
                                  const CancelEvent* cancel_event) {
    ProgressCallback relay;
    if (external_callback) {
        relay = [&external_callback](const std::string& message, int current, int total) {
            external_callback(message, current, total);
            log::info("Upload progress: {} ({}/{})", message, current, total);
        };
    }
    // Each batch is noted as delivered as soon as its acknowledgement is judged, with one write
    // to the run's journal: a run cut short later then sends nothing again that the service
    // already has (the next start backs up what the journal names). The backup itself, a few
    // file-system calls per file, runs beside the next batch's upload, in order; the cycle
    // waits for it before it settles.
    DeliveryJournal journal(processor_->get_temp_dir());
    SerialWork backups([](const std::string& what) { log::error("Backup failed: {}", what); });
    auto back_up = [this, &backups, &journal](const std::vector<fs::path>& delivered) {
        try {
            journal.record(delivered);
        } catch (const std::exception& e) {
            log::warning("Could not note the delivered batch in {}: {}", journal.path().string(),
                         e.what());
            processor_->mark_delivered(delivered);
        }
        backups.post([this, delivered] { processor_->backup_files(delivered); });
    };
    BatchResult result =
        upload_manager_->upload_files_batch(staged, relay, timeout_override, cancel_event, back_up);
    backups.wait(std::chrono::hours(24));
    // What could not be backed up stays staged: its own record keeps the mark from here on
    // (the mark passes over what has gone on to the backup tree).
    processor_->mark_delivered(result.delivered);
    journal.discard();
    return result;
}

std::pair<int, int> UploadScheduler::settle(const StagedFiles& staged, const BatchResult& result) {
    int documents = 0;
    for (const auto& f : result.delivered) {
        if (!is_companion_name(path_utf8(f.filename())))
            ++documents;
    }
    const int failed =
        static_cast<int>(result.failed.size()) + static_cast<int>(staged.not_staged.size());
    if (std::any_of(result.failed.begin(), result.failed.end(),
                    [](const FailureRecord& f) { return f.reason == "Auth error 401"; })) {
        console_ << sign_in_again_line() << std::endl;
    }
    log::info("Cycle complete - Success: {}, Failed: {}", documents, failed);

    if (!result.failed.empty()) {
        try {
            failed_queue_.requeue(result.failed);
        } catch (const std::exception& e) {
            log::error("Failed requeue process: {}", e.what());
        }
    }
    try {
        update_metrics(utf8_path(config_->get_base_path()), documents, failed,
                       static_cast<int>(staged.files.size()), clock_->now());
    } catch (const std::exception& e) {
        log::debug("Metrics update failed: {}", e.what());
    }
    try {
        const int removed = processor_->cleanup_old_backups();
        log::info("Backup cleanup complete. Removed {} old folders.", removed);
    } catch (const std::exception& e) {
        log::error("Backup cleanup failed: {}", e.what());
    }
    if (failed > 0 && hooks_.refresh_menu) {
        try {
            hooks_.refresh_menu();
        } catch (const std::exception& e) {
            log::debug("Menu refresh failed: {}", e.what());
        }
    }
    return {documents, failed};
}

}  // namespace quibex
