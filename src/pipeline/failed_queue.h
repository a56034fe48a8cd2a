#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/clock.h"
#include "pipeline/acknowledgement.h"

namespace quibex {

class ConfigStore;
class FileProcessor;

// The failed-upload queue: a file a cycle could not deliver goes back to its watched folder
// with a retry marker, or into the quarantine tree (System/Failed) once it has spent its
// attempts, is too large or too old, or would overwrite a newer copy. Files that an interrupted
// run left in the staging area go back the same way, without spending an attempt.
//
// It keeps no list of its own: the queue is the files themselves (retry markers in the watched
// folders, per-file folders with their record in the quarantine tree), so it survives a crash.
class FailedQueue {
  public:
    FailedQueue(std::shared_ptr<ConfigStore> config, std::shared_ptr<FileProcessor> processor,
                std::shared_ptr<Clock> clock);

    // Refused files spend an attempt; cancelled ones (the user's cancel, or the scheduler
    // stopping) go back as they were.
    void requeue(const std::vector<FailureRecord>& failures);

    // Clears the staging area of what no cycle owns: files acknowledged before an interruption
    // are backed up, records and temporary files without their document removed, and stranded
    // files returned. `in_flight`: staged by a running cycle, never touched. `at_start`: the
    // first recovery of this process, when whatever is staged was left by an earlier run (only
    // one process stages from these folders, by the single-instance guard). Call it under the
    // lock that staging takes: a record being written must not look like a leftover. Returns
    // where the stranded files went back to.
    std::vector<std::filesystem::path> recover_orphans(
        const std::set<std::filesystem::path>& in_flight, bool at_start);

    // Sends every quarantined file younger than the age limit back to its folder for one more
    // attempt. Returns the number of documents sent back (a companion file is no document).
    // Throws when the base folder cannot be read from the configuration.
    int retry_all();

    // The quarantined documents; 0 when the tree cannot be read.
    int count() const;

  private:
    std::filesystem::path requeue_base_path() const;
    std::filesystem::path fallback_source_dir(const std::filesystem::path& base,
                                              const std::string& category) const;
    // `interrupted`: the files were cut off by an interrupted run, not refused; they go back
    // without spending an attempt. Returns where the files went back to.
    std::vector<std::filesystem::path> requeue_files(const std::vector<FailureRecord>& failures,
                                                     bool interrupted);
    void sweep_atomic_write_leftovers();

    std::shared_ptr<ConfigStore> config_;
    std::shared_ptr<FileProcessor> processor_;
    std::shared_ptr<Clock> clock_;
    // A staged file without a record counts as stranded when it is older than this, less a
    // minute, or older than an hour.
    std::chrono::system_clock::time_point started_at_;
};

}  // namespace quibex
