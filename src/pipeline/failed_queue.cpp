/*
 * Decides where a staged file ends up when its upload failed or its run was cut short, and moves
 * quarantined files back on request. requeue() and recover_orphans() both feed requeue_files(),
 * which works out the source folder, the attempt number and the age of a file, then moves it back
 * or writes it with a JSON record into System/Failed. retry_all() later finds the quarantined
 * files through those records. The attempt count lives in the file name alone, so a name must be
 * read for its marker before the marker is cleaned off. In recovery, files already delivered are
 * backed up before their journals are deleted.
 */
#include "pipeline/failed_queue.h"
#include "pipeline/path_below.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "common/constants.h"
#include "common/path_text.h"
#include "common/py_json.h"
#include "common/strings.h"
#include "common/time_format.h"
#include "config/config_store.h"
#include "logging/log.h"
#include "pipeline/companion_name.h"
#include "pipeline/delivery_journal.h"
#include "pipeline/file_processor.h"
#include "pipeline/name_fit.h"
#include "pipeline/recorded_folder.h"
#include "pipeline/retry_marker.h"
#include "pipeline/staging_record.h"
#include "pipeline/tree_folders.h"
#include "platform/file_lock.h"
#include "platform/file_moves.h"
#include "platform/file_times.h"
#include "platform/home_folder.h"

namespace quibex {

namespace fs = std::filesystem;

namespace {

// Compared with the number in the retry marker: names at 0, 1 and 2 go back as 1, 2 and 3, and a
// file refused while at 3 is quarantined. retry_all() writes a literal 3 into its markers, so the
// two values belong together.
constexpr int kAttemptLimit = 3;

// Tests the shape alone: "2024-99-99" passes, and callers that need a real date still have to
// parse it. The whole name must match, so "2024-05-01_old" does not.
bool is_date_name(const std::string& name) {
    static const std::regex pattern(R"(\d{4}-\d{2}-\d{2})");
    return std::regex_match(name, pattern);
}

// A file that cannot be opened and one that is not valid JSON both give nullopt. Valid JSON of
// another kind, such as an array, is returned as it is; text_member() copes with that.
std::optional<nlohmann::json> read_json(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    auto json = nlohmann::json::parse(in, nullptr, false);
    if (json.is_discarded())
        return std::nullopt;
    return json;
}

// Gives "" for a missing key, a value that is no string, or JSON that is no object. The contains()
// test must come before the lookup, because operator[] on a const object has no defined result for
// a missing key.
std::string text_member(const nlohmann::json& json, const char* key) {
    return json.is_object() && json.contains(key) && json[key].is_string()
               ? json[key].get<std::string>()
               : "";
}

// "YYYY-MM-DD HH:MM:SS[.ffffff]" in local time.
std::optional<std::chrono::system_clock::time_point> parse_record_time(const std::string& text) {
    const std::string whole = text.substr(0, text.find('.'));
    auto parsed = parse_local(whole, "%Y-%m-%d %H:%M:%S");
    if (!parsed)
        return std::nullopt;
    // The fraction is cut or padded on the right to six digits and added as microseconds: ".5"
    // becomes "500000", half a second, and not 5 microseconds. A fraction that is no number is
    // dropped and the whole seconds stand.
    if (auto dot = text.find('.'); dot != std::string::npos) {
        try {
            std::string digits = text.substr(dot + 1, 6);
            while (digits.size() < 6)
                digits += '0';
            *parsed += std::chrono::microseconds(std::stoll(digits));
        } catch (const std::exception&) {
        }
    }
    return parsed;
}

// Takes the part before the first dot, or before the second when the name starts with one:
// "report.tar.gz" gives "report", ".config.json" gives ".config", and ".profile" stays whole. The
// cut to MAX_NAME_BYTES - 32 leaves room for the "_" and time that requeue_files() appends.
std::string quarantine_base(const std::string& cleaned) {
    std::string base;
    if (!cleaned.empty() && cleaned[0] == '.') {
        const auto second = cleaned.find('.', 1);
        if (second != std::string::npos)
            base = cleaned.substr(0, second);
    } else if (const auto first = cleaned.find('.'); first != std::string::npos) {
        base = cleaned.substr(0, first);
    }
    return utf8_prefix(base.empty() ? cleaned : base, MAX_NAME_BYTES - 32);
}

}  // namespace

// started_at_ reads the member clock_, since the parameter has been moved from by then. That
// relies on clock_ being declared before started_at_ in the class. The clock must not be null.
FailedQueue::FailedQueue(std::shared_ptr<ConfigStore> config,
                         std::shared_ptr<FileProcessor> processor, std::shared_ptr<Clock> clock)
    : config_(std::move(config)),
      processor_(std::move(processor)),
      clock_(std::move(clock)),
      started_at_(clock_->now()) {}

// Tries the configured base folder, then the one the store works out, then the user's Documents
// folder, so requeueing still has a place to go when get_base_path() throws. With no home folder
// the last choice is relative to the working directory.
fs::path FailedQueue::requeue_base_path() const {
    const std::string configured = trim(config_->get(key::base_dir, ""));
    if (!configured.empty())
        return utf8_path(configured);
    try {
        return utf8_path(config_->get_base_path());
    } catch (const std::exception&) {
        const fs::path home = platform::home_folder();
        return (home.empty() ? fs::path(".") : home) / "Documents" / "Vorsel";
    }
}

// Used when no recorded folder is accepted. An existing upload folder of the category wins over
// FTPS, and ToVorsel takes whatever is left. The folder returned may not exist yet;
// requeue_files() creates it before moving a file there.
fs::path FailedQueue::fallback_source_dir(const fs::path& base, const std::string& category) const {
    std::error_code ec;
    if (iequals(category, "tovorsel"))
        return base / "Upload Folders" / "ToVorsel";
    if (fs::is_directory(base / "Upload Folders" / utf8_path(category), ec)) {
        return base / "Upload Folders" / utf8_path(category);
    }
    if (fs::is_directory(base / "FTPS", ec))
        return base / "FTPS" / "Out" / utf8_path(category);
    return base / "Upload Folders" / "ToVorsel";
}

void FailedQueue::requeue(const std::vector<FailureRecord>& failures) {
    // A cancelled upload (the user's cancel, or the scheduler stopping) says nothing about the
    // file: it goes back without spending an attempt.
    std::vector<FailureRecord> cancelled;
    // The reason is compared as exact text, so the code that reports a cancel must use the same
    // words, or the file spends an attempt. Two lists are needed because requeue_files() takes one
    // `interrupted` flag for its whole batch.
    std::vector<FailureRecord> refused;
    for (const auto& record : failures)
        (record.reason == "Upload cancelled" ? cancelled : refused).push_back(record);
    if (!refused.empty())
        requeue_files(refused, false);
    if (!cancelled.empty())
        requeue_files(cancelled, true);
}

// Each file is handled in its own try block, so one that fails is logged and the rest go on. The
// result lists only files that went back to a source folder; quarantined ones and those that could
// not be moved are left out.
std::vector<fs::path> FailedQueue::requeue_files(const std::vector<FailureRecord>& failures,
                                                 bool interrupted) {
    std::vector<fs::path> returned;
    const fs::path base = requeue_base_path();
    const fs::path failed_root = base / "System" / "Failed";
    // This throws when the folder cannot be made, which ends the call before any file has been
    // touched.
    fs::create_directories(failed_root);
    std::error_code ec;
    const fs::path temp = processor_->get_temp_dir();
    // One time for the whole batch keeps the age test and the quarantine date the same for each
    // file, even when the batch runs past midnight. The stamps in names and records read the clock
    // anew.
    const auto now = clock_->now();

    for (const auto& [file, given_reason] : failures) {
        const fs::path record_path = staging_record_path(file);
        // Only our own record is ever deleted; a user's file of that name stays.
        const std::optional<StagingRecord> record = read_staging_record(record_path);
        auto remove_record = [&] {
            if (record)
                fs::remove(record_path, ec);
        };
        try {
            // A file that is no longer there has nothing to requeue; only its record is cleared
            // away.
            if (!fs::exists(file, ec)) {
                remove_record();
                continue;
            }
            std::optional<fs::path> recorded_source;
            std::optional<std::chrono::system_clock::time_point> staged_at;
            if (record) {
                recorded_source = accepted_recorded_folder(base, record->original_path);
                if (!recorded_source && !record->original_path.empty()) {
                    log::warning(
                        "Recorded folder of {} is not a watched folder here; using the "
                        "folder of its category",
                        file.string());
                }
                // An unreadable time gives nullopt, and the age below then falls back on the
                // creation time of the file.
                staged_at = parse_record_time(record->staged_at);
            }

            std::string category;
            const fs::path relative = path_below(file, temp);
            if (!relative.empty()) {
                std::vector<std::string> parts;
                for (const auto& p : relative)
                    parts.push_back(path_utf8(p));
                // Below the staging folder, "2024-05-01/Invoices/a.pdf" and "Invoices/sub/a.pdf"
                // both give "Invoices". The date is skipped only when a folder follows it, hence
                // the three parts.
                if (parts.size() >= 3 && is_date_name(parts[0])) {
                    category = parts[1];
                } else if (parts.size() >= 2) {
                    category = parts[0];
                } else {
                    category = "ToVorsel";  // a file lying loose in the staging area
                }
            } else {
                // A file from outside the staging area takes the name of the folder it lies in.
                category = path_utf8(file.parent_path().filename());
            }

            const std::string name = path_utf8(file.filename());
            // The attempt has to come from the full name, as the cleaned name no longer carries
            // it.
            const int attempt = retry_attempt(name);
            const std::string cleaned = clean_retry_marker(name);
            const fs::path source_dir =
                recorded_source ? *recorded_source : fallback_source_dir(base, category);

            std::string reason = given_reason;
            // Size and orphan problems are known only from the text of the reason, not by looking
            // at the file. Neither is cured by another try, so both go to quarantine at the first
            // refusal.
            const bool oversized = icontains(reason, "exceeds") || icontains(reason, "too large");
            const bool orphan_companion = reason.find("Orphan .dx_ file") != std::string::npos;
            const auto placed = staged_at ? staged_at : file_creation_time(file);
            // Holds for interrupted files as well. When neither a staging time nor a creation time
            // is known, the file does not count as too old.
            const bool too_old =
                placed &&
                now - *placed >
                    std::chrono::seconds(static_cast<long long>(MAX_FILE_AGE_DAYS) * 24 * 3600);
            if (too_old)
                reason = "File older than 10 days (skipped upload)";
            // Looks for the name without its marker: if "a.pdf" is in the source folder again, a
            // staged "retry1__a.pdf" is quarantined and not put beside it.
            const bool duplicate = fs::exists(source_dir / utf8_path(cleaned), ec);

            // An interrupted run is no failed attempt: its files go back as they were.
            const bool spent = !interrupted && attempt >= kAttemptLimit;
            if (spent || oversized || orphan_companion || duplicate || too_old) {
                // This replaces the age reason but not an oversize or orphan reason, which tells
                // the user more about why the file cannot be sent.
                if (duplicate && !oversized && !orphan_companion) {
                    reason = "File already exists in source directory (skipping recovery)";
                }
                // Declared outside the try block so that the handler can tell whether the folder
                // was made: empty means that its creation was what failed.
                fs::path folder;
                try {
                    folder = create_unique_folder(
                        failed_root / format_local(now, "%Y-%m-%d") / utf8_path(category),
                        quarantine_base(cleaned) + "_" + time_with_micros(clock_->now()));
                    move_file(file, folder / utf8_path(stored_document_name(cleaned)));
                } catch (const std::exception& e) {
                    log::error("Failed to move quarantined file {}: {}", file.string(), e.what());
                    // fs::remove deletes a folder only when it is empty, so a document that did
                    // arrive in it would not be lost.
                    if (!folder.empty())
                        fs::remove(folder, ec);
                    remove_record();
                    continue;
                }
                const fs::path destination = folder / utf8_path(stored_document_name(cleaned));
                nlohmann::ordered_json quarantine;
                // retry_all() passes this name through stored_document_name() to find the document
                // again, so the cleaned name is stored here and not the name on disk.
                quarantine["filename"] = cleaned;
                quarantine["original_path"] = path_utf8(source_dir / utf8_path(cleaned));
                quarantine["quarantine_time"] = datetime_with_micros(clock_->now());
                // This is the number from the marker, so the refusal that led here is not added: a
                // file whose attempts are spent shows 3.
                quarantine["retry_count"] = attempt;
                quarantine["reason"] = reason.empty() ? "upload_failed" : reason;
                // Written once the document is in place. retry_all() finds documents only through
                // this record, while count() counts the documents themselves.
                write_file_atomically(folder / TREE_RECORD_NAME, dump_record(quarantine, 2), false);
                log::warning("Quarantined failed file after {} retries: {}", attempt,
                             destination.string());
            } else {
                fs::create_directories(source_dir);
                const int next = interrupted ? attempt : attempt + 1;
                // An interrupted file that never failed has next == 0 and gets its plain name
                // back. Once a stamp is needed it must have a marker after all, as the marker is
                // what carries the stamp.
                auto marked = [&](const std::string& stamp) {
                    return next == 0 && stamp.empty()
                               ? cleaned
                               : insert_fitting_retry_marker(cleaned, next, stamp);
                };
                std::string target_name = marked("");
                if (fs::exists(source_dir / utf8_path(target_name), ec)) {
                    // If the marked name is taken, the time is added, say "14-05-09"; if that is
                    // taken too, the loop tries "14-05-09-1", then "14-05-09-2", until a name is
                    // free.
                    const std::string stamp = format_local(clock_->now(), "%H-%M-%S");
                    target_name = marked(stamp);
                    // Never overwrite: a taken stamped name gets a counter in its stamp.
                    for (int k = 1; fs::exists(source_dir / utf8_path(target_name), ec); ++k)
                        target_name = marked(stamp + "-" + std::to_string(k));
                }
                const fs::path destination = source_dir / utf8_path(target_name);
                try {
                    move_file(file, destination);
                    returned.push_back(destination);
                    log::info("Requeued failed file -> {}", destination.string());
                    // The record goes first, or the emptied folder would not be empty yet.
                    remove_record();
                    // Climbs from the folder of the file and removes emptied folders up to, but
                    // not including, the staging folder.
                    processor_->cleanup_empty_parents(file.parent_path());
                } catch (const std::exception& e) {
                    log::error("Failed to requeue {} -> {}: {}", file.string(),
                               destination.string(), e.what());
                }
            }
        } catch (const std::exception& e) {
            log::error("Error in requeue loop for {}: {}", file.string(), e.what());
        }
        // Reached after a quarantine, a requeue or an error. If the requeue has already removed
        // the record, this call finds nothing and changes nothing.
        remove_record();
    }
    const fs::path stray = base / "Out";
    if (fs::is_directory(stray, ec) && fs::is_empty(stray, ec)) {
        fs::remove(stray, ec);
        log::debug("Removed stray empty Out folder: {}", stray.string());
    }
    return returned;
}

void FailedQueue::sweep_atomic_write_leftovers() {
    // A killed process leaves the temporary file of a record or of the metrics beside the real
    // one. Only our own folders are searched and only names of that exact shape are removed;
    // no document ever lies there under a hidden name, since hidden files are never taken.
    const fs::path base = utf8_path(config_->get_base_path());
    std::vector<fs::path> folders{base / "System" / "Failed", base / "Unsupported Files"};
    try {
        // get_backup_root() creates the folder and can throw; the sweep then goes on with the
        // other folders.
        folders.push_back(processor_->get_backup_root());
    } catch (const std::exception& e) {
        log::debug("No backup root to sweep: {}", e.what());
    }
    std::error_code ec;
    // System itself is searched one level deep. Failed is walked in full below, and the staging
    // folder is left to recover_orphans(), which knows which files are in flight.
    for (fs::directory_iterator it(base / "System", ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code item_ec;
        if (it->is_regular_file(item_ec) &&
            is_atomic_write_leftover(path_utf8(it->path().filename()))) {
            fs::remove(it->path(), item_ec);
        }
    }
    for (const auto& folder : folders) {
        ec.clear();
        for (auto it = fs::recursive_directory_iterator(folder, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            // Errors on a single entry go into their own variable: in `ec` they would end the walk
            // of the whole folder through the loop condition.
            std::error_code item_ec;
            if (!it->is_regular_file(item_ec) ||
                !is_atomic_write_leftover(path_utf8(it->path().filename()))) {
                continue;
            }
            if (fs::remove(it->path(), item_ec))
                log::info("Removed leftover from an interrupted run: {}", it->path().string());
        }
    }
}

// Works in steps whose order matters: sort everything in the staging area, find records without a
// file, decide file by file, and only then delete, back up, mark and requeue. Nothing is moved
// during the walk, since changing a tree under a recursive iterator gives unreliable results.
std::vector<fs::path> FailedQueue::recover_orphans(const std::set<fs::path>& in_flight,
                                                   bool at_start) {
    if (at_start)
        sweep_atomic_write_leftovers();
    const fs::path temp = processor_->get_temp_dir();
    const auto now = clock_->now();
    std::vector<FailureRecord> orphans;
    std::vector<fs::path> delivered;
    // The journals of runs cut short name what the service already has. A journal naming a
    // file still in flight belongs to a run that is going on: it stays, and so do its files.
    const DeliveryJournals journals = read_delivery_journals(temp);
    // One file in flight holds back all journals, because the flag is not kept for each journal
    // separately.
    const bool journal_in_use =
        std::any_of(journals.delivered.begin(), journals.delivered.end(),
                    [&](const fs::path& file) { return in_flight.count(file) > 0; });
    std::error_code ec;
    // Left behind by a crash: the temporary file of a record that was being written, and a
    // record whose file had already moved on to the backup tree or back to its folder.
    std::vector<fs::path> leftovers;
    std::set<fs::path> records;
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(temp, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code item_ec;
        if (!it->is_regular_file(item_ec))
            continue;
        const fs::path& path = it->path();
        const std::string name = path_utf8(path.filename());
        // Staging never takes a hidden file, and records are only written under the cycle
        // lock, which the caller holds here, so a hidden file of the atomic-write shape is no
        // longer in use.
        // Any other hidden file is nobody's business here: it stays.
        if (name.starts_with(".")) {
            if (is_atomic_write_leftover(name))
                leftovers.push_back(path);
            continue;
        }
        // A name ending in ".metadata" is our record only when it has a record's shape; a
        // user's "notes.metadata" is a document like any other.
        if (name.ends_with(".metadata") && read_staging_record(path)) {
            records.insert(path);
            continue;
        }
        files.push_back(path);
    }
    // A record's name does not always lead back to its file (long names get shortened
    // record names), so the files say which records are still someone's.
    std::set<fs::path> owned;
    for (const auto& path : files)
        owned.insert(staging_record_path(path));
    // The record of a file in flight is kept even if the walk did not come across the file itself.
    for (const auto& path : in_flight)
        owned.insert(staging_record_path(path));
    // A staged document that happens to have a record's shape was sorted in with the records, so
    // its own record must count as owned too.
    for (const auto& path : records)
        owned.insert(staging_record_path(path));
    for (const auto& record : records) {
        if (owned.count(record) == 0)
            leftovers.push_back(record);
    }
    for (const auto& path : files) {
        if (in_flight.count(path) > 0)
            continue;
        // Acknowledged by the service before the run was cut short: its backup is due,
        // sending it again would deliver it twice.
        if (journals.delivered.count(path) > 0) {
            delivered.push_back(path);
            continue;
        }
        // The second proof of delivery: mark_delivered() sets this flag in the record, and it
        // still holds after the journal is gone.
        if (auto record = read_staging_record(staging_record_path(path));
            record && record->delivered) {
            delivered.push_back(path);
            continue;
        }
        // Staged by a run that ended early (only one process stages from these folders, by
        // the single-instance guard): it goes back now, whatever its age.
        if (at_start && read_staging_record(staging_record_path(path))) {
            orphans.push_back({path, "Recovered orphaned file from Temp folder"});
            continue;
        }
        std::error_code item_ec;
        const auto mtime_raw = fs::last_write_time(path, item_ec);
        // The file may have gone since the walk; without a time it is passed over, and a later
        // recovery can judge it again.
        if (item_ec)
            continue;
        const auto mtime = std::chrono::file_clock::to_sys(mtime_raw);
        // With a start at 10:00:00, a file last changed at 09:58:30 is stranded at once, and one
        // changed at 10:05 only after 11:05. After the first recovery, files that have a record
        // are judged by this as well.
        if (mtime < started_at_ - std::chrono::seconds(60) ||
            mtime < now - std::chrono::seconds(3600)) {
            orphans.push_back({path, "Recovered orphaned file from Temp folder"});
        }
    }
    for (const auto& leftover : leftovers) {
        std::error_code remove_ec;
        if (fs::remove(leftover, remove_ec)) {
            log::info("Removed leftover from an interrupted run: {}", leftover.string());
            processor_->cleanup_empty_parents(leftover.parent_path());
        }
    }
    if (!delivered.empty()) {
        log::info("Orphan Recovery: backing up {} files delivered before an interruption",
                  delivered.size());
        // Must run before the marking below, so that only files the backup left behind are still
        // there to be marked.
        processor_->backup_files(delivered);
    }
    if (!journal_in_use) {
        // What could not be backed up keeps the mark in its own record once the journal goes
        // (the mark passes over what has gone on to the backup tree).
        std::vector<fs::path> named;
        // Files known as delivered from their own record already carry the mark, so only those
        // named by a journal need it.
        std::copy_if(delivered.begin(), delivered.end(), std::back_inserter(named),
                     [&](const fs::path& file) { return journals.delivered.count(file) > 0; });
        processor_->mark_delivered(named);
        // The journals go last: if the process dies before this point, the next recovery still
        // reads from them what was delivered.
        for (const auto& journal : journals.journals) {
            std::error_code remove_ec;
            if (fs::remove(journal, remove_ec))
                log::info("Removed leftover from an interrupted run: {}", journal.string());
        }
    }
    if (orphans.empty())
        return {};
    log::info("Orphan Recovery: Found {} stranded files in Temp directory", orphans.size());
    // Passing true keeps the attempt number as it is, but a file that is too old or has a copy in
    // its source folder is still quarantined.
    return requeue_files(orphans, true);
}

// Works from the records in the tree, and a failure with one is logged without stopping the
// others. Files that are skipped, for their age or a taken destination, stay in quarantine with
// their record.
int FailedQueue::retry_all() {
    const fs::path base = utf8_path(config_->get_base_path());
    const fs::path failed_root = base / "System" / "Failed";
    std::error_code ec;
    if (!fs::is_directory(failed_root, ec))
        return 0;
    std::vector<fs::path> records;
    for (auto it = fs::recursive_directory_iterator(failed_root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().filename() == TREE_RECORD_NAME)
            records.push_back(it->path());
    }
    // Paths begin with the date folder, so older quarantines come first. When two files want the
    // same destination, the earlier one gets it and the later one stays.
    std::sort(records.begin(), records.end());
    const auto now = clock_->now();
    // The date folder gives only the day, counted from midnight, so a day is added to keep late
    // files from losing time. With a limit of 10 days, a file quarantined on 1 May at 23:00 is
    // still retried on 11 May and skipped from 12 May.
    const auto limit = std::chrono::hours(24) * (MAX_FILE_AGE_DAYS + 1);
    int count = 0;
    for (const auto& record_path : records) {
        try {
            auto record = read_json(record_path);
            if (!record)
                continue;
            const std::string filename = text_member(*record, "filename");
            // A name, never a path: the record must not point at files elsewhere.
            if (filename.empty() || filename == "." || filename == ".." ||
                filename.find_first_of("/\\") != std::string::npos) {
                continue;
            }

            std::vector<std::string> parts;
            for (const auto& p : record_path)
                parts.push_back(path_utf8(p));
            // The two parts after "Failed" are the date and the category:
            // "Failed/2024-05-01/Invoices/..." gives "2024-05-01" and "Invoices". Each end() test
            // comes before the step past it, so a short path leaves them unset.
            const auto failed_it = std::find(parts.begin(), parts.end(), "Failed");
            std::optional<std::string> date_part;
            std::optional<std::string> category_part;
            if (failed_it != parts.end() && failed_it + 1 != parts.end())
                date_part = *(failed_it + 1);
            if (failed_it != parts.end() && failed_it + 1 != parts.end() &&
                failed_it + 2 != parts.end()) {
                category_part = *(failed_it + 2);
            }
            bool too_old = false;
            try {
                // The date folder is preferred over the time in the record. If neither can be
                // read, `since` stays empty and the file is retried.
                std::optional<std::chrono::system_clock::time_point> since;
                if (date_part && is_date_name(*date_part)) {
                    since = parse_local(*date_part + " 00:00:00", "%Y-%m-%d %H:%M:%S");
                } else {
                    since = parse_record_time(text_member(*record, "quarantine_time"));
                }
                too_old = since && now - *since >= limit;
            } catch (const std::exception& e) {
                log::debug("Failed age check error: {}", e.what());
            }
            if (too_old) {
                log::info("Skipping retry for {} - file/quarantine older than 10 days", filename);
                continue;
            }
            const fs::path folder = record_path.parent_path();
            const fs::path file = folder / utf8_path(stored_document_name(filename));
            if (!fs::exists(file, ec))
                continue;

            const std::string original = text_member(*record, "original_path");
            fs::path destination;
            const auto recorded =
                original == "Unknown" ? std::nullopt : accepted_recorded_folder(base, original);
            // Marker 3 puts the file at kAttemptLimit, so it gets one upload and the next refusal
            // sends it back to quarantine. The old marker is cleaned off first, or the name would
            // carry two.
            if (recorded) {
                destination =
                    *recorded /
                    utf8_path(insert_fitting_retry_marker(
                        clean_retry_marker(path_utf8(utf8_path(original).filename())), 3));
            } else {
                if (!original.empty() && original != "Unknown") {
                    log::warning(
                        "Recorded folder of {} is not a watched folder here; "
                        "using the folder of its category",
                        file.string());
                }
                const fs::path dir =
                    base / "Upload Folders" / utf8_path(category_part.value_or("ToVorsel"));
                fs::create_directories(dir);
                destination =
                    dir / utf8_path(insert_fitting_retry_marker(clean_retry_marker(filename), 3));
            }
            // An existing file is never replaced; the quarantined one waits for a later retry,
            // when the name may be free.
            if (fs::exists(destination, ec)) {
                log::info("Destination path {} already exists, skipping retry for {}",
                          destination.string(), file.string());
                continue;
            }
            move_file(file, destination);
            if (!is_companion_name(filename))
                ++count;
            // Deletes the record with the folder, so it must follow the move: a move that throws
            // skips this line and leaves the document where it was.
            fs::remove_all(folder, ec);
        } catch (const std::exception& e) {
            log::error("Failed to retry specific file {}: {}", record_path.string(), e.what());
        }
    }
    // Empty folders go, deepest first; the root stays.
    std::vector<fs::path> dirs;
    for (auto it = fs::recursive_directory_iterator(failed_root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory())
            dirs.push_back(it->path());
    }
    // Sorts by the number of path parts, so "Failed/2024-05-01/Invoices" is removed before
    // "Failed/2024-05-01" is tested, and the date folder can then be found empty in the same pass.
    std::sort(dirs.begin(), dirs.end(), [](const fs::path& a, const fs::path& b) {
        return std::distance(a.begin(), a.end()) > std::distance(b.begin(), b.end());
    });
    for (const auto& dir : dirs) {
        if (fs::is_empty(dir, ec))
            fs::remove(dir, ec);
    }
    if (count > 0)
        log::info("Retrying {} failed files - moved back to source", count);
    return count;
}

// Also counts documents that retry_all() passes over, such as those past the age limit, so the
// number need not fall to zero after a retry. A walk that breaks off with an error code returns
// what it had counted until then.
int FailedQueue::count() const {
    try {
        const fs::path failed_root = utf8_path(config_->get_base_path()) / "System" / "Failed";
        std::error_code ec;
        if (!fs::is_directory(failed_root, ec))
            return 0;
        int count = 0;
        for (auto it = fs::recursive_directory_iterator(failed_root, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file())
                continue;
            const std::string name = path_utf8(it->path().filename());
            if (name != TREE_RECORD_NAME && !is_companion_name(name))
                ++count;
        }
        return count;
    } catch (const std::exception& e) {
        log::debug("Error counting failed files: {}", e.what());
        return 0;
    }
}

}  // namespace quibex
