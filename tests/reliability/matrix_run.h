#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "config/config_store.h"
#include "devserver.h"
#include "file_census.h"
#include "pipeline/upload_manager.h"
#include "pipeline/upload_scheduler.h"
#include "temp_dir.h"

namespace quibex::test {

inline constexpr std::uint64_t KiB = 1024;
inline constexpr std::uint64_t MiB = 1024 * KiB;

// A file the fault matrix drops below "Upload Folders".
struct Input {
    const char* relative;
    std::uint64_t size;
};

// With batch_size 2 the staged files go out as the batches {a, b}, {c, d}, {e, f}; f alone does
// not fit on a 1 MiB file system.
inline constexpr Input kInputs[] = {{"Scans/a.pdf", 60 * KiB},    {"Scans/b.pdf", 60 * KiB},
                                    {"ToVorsel/c.pdf", 60 * KiB}, {"ToVorsel/d.pdf", 60 * KiB},
                                    {"ToVorsel/e.pdf", 60 * KiB}, {"ToVorsel/sub/f.pdf", 2 * MiB}};

// One run of the fault matrix: an upload root holding the inputs (two minutes old, random
// content), a devserver that knows the client's token, and the pipeline over both, whose waits
// between attempts are recorded instead of slept.
class MatrixRun {
  public:
    MatrixRun();

    std::filesystem::path root() const { return tmp.path() / "root"; }
    std::filesystem::path uploads() const { return root() / "Upload Folders"; }
    std::filesystem::path dropped_at(const Input& input) const {
        return uploads() / input.relative;
    }
    std::filesystem::path backup_root() const;

    // Settings are read when the pipeline is made, so faults that change them come first.
    void start_pipeline();
    void cycle(std::optional<int> read_timeout);
    // Waits (bounded) until the service has finished every request, a stalled one included.
    void settle();
    // Statuses the service answered to upload requests, in order (0: dropped on purpose).
    std::vector<int> upload_statuses();
    // Every file the service stored in this run, by digest.
    std::vector<std::string> received_digests();
    // The service forgets its scripts and rules; a token the client cleared is given back
    // (the user signing in again).
    void heal_service();

    Census census() const { return take_census({root(), backup_root()}); }
    // Where each input lies, one place_letter each.
    std::string letters() const;
    std::string describe(const Census& census) const;
    // The invariant, checked after every cycle.
    void expect_invariant(const std::string& when);
    bool anything_pending() const;
    // Extra copies the service received (at-least-once delivery).
    int duplicates();

    TempDir tmp;
    DevServer server;
    std::shared_ptr<ConfigStore> config;
    std::string token;
    std::vector<std::string> digests;
    std::vector<std::chrono::milliseconds> waits;
    std::ostringstream console;
    std::shared_ptr<UploadManager> manager;
    std::unique_ptr<UploadScheduler> scheduler;
    // Mounts and other things that must go before the temp folder does.
    std::vector<std::shared_ptr<void>> resources;

  private:
    nlohmann::json requests();
    std::string letters(const Census& census) const;
    std::vector<std::string> received_before_reset_;
};

// Every file in the backup tree has a receipt naming where it lies and its digest.
void expect_receipts_for_backups(const Census& census, const std::filesystem::path& receipts);

}  // namespace quibex::test
