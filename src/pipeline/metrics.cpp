/*
 * Keeps running totals over many cycles in one JSON object: the stored object is loaded, its two
 * totals grow by this cycle's counts, the last-cycle figures and the timestamp are overwritten,
 * and the whole is written back.
 */
#include "pipeline/metrics.h"

#include <nlohmann/json.hpp>

#include <fstream>

#include "common/py_json.h"
#include "common/time_format.h"
#include "platform/file_lock.h"

namespace quibex {

namespace fs = std::filesystem;

void update_metrics(const fs::path& base_path, int success, int failed, int staged,
                    std::chrono::system_clock::time_point now) {
    const fs::path folder = base_path / "System";
    fs::create_directories(folder);
    const fs::path file = folder / "metrics.json";
    nlohmann::ordered_json metrics = nlohmann::ordered_json::object();
    {
        std::ifstream in(file, std::ios::binary);
        if (in) {
            // With exceptions off, broken JSON comes back as a discarded value. Like a missing
            // file, it leaves the empty object in place, and the totals start again from zero.
            auto existing = nlohmann::ordered_json::parse(in, nullptr, false);
            if (!existing.is_discarded() && existing.is_object())
                metrics = std::move(existing);
        }
    }
    // A missing or non-integer value counts as 0; a stored 40 and 3 successes give 43. The
    // contains test comes first because [] would insert the key.
    auto total = [&](const char* key) -> long long {
        return metrics.contains(key) && metrics[key].is_number_integer()
                   ? metrics[key].get<long long>()
                   : 0;
    };
    metrics["total_uploaded"] = total("total_uploaded") + success;
    metrics["total_failed"] = total("total_failed") + failed;
    metrics["timestamp"] = format_local(now, "%Y-%m-%d %H:%M:%S");
    metrics["success_last_cycle"] = success;
    metrics["failed_last_cycle"] = failed;
    metrics["staged_last_cycle"] = staged;
    write_file_atomically(file, dump_record(metrics, 2), false);
}

}  // namespace quibex
