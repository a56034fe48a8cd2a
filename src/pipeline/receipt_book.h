#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quibex {

// What the service said about one delivered file, known before the file is backed up.
struct Delivery {
    std::string relative_path;  // category, subfolders and the cleaned name, joined with "/"
    std::uint64_t size = 0;
    std::string sha256;  // of the bytes that were sent; empty when the transport could not tell
    int batch = 0;       // batch k of the run, from 1
    int request = 0;     // the attempt that delivered the batch, from 1
    int index = 0;       // the file's place in that request, from 0
    int status = 0;
    nlohmann::ordered_json answer;  // the service's item for this file
};

// One line of a receipts file.
struct Receipt {
    std::string time;  // local, YYYY-MM-DD HH:MM:SS
    Delivery delivery;
    std::string kept;  // where the file was kept (its backup path)
};

// The receipts of delivered files, one JSON object per line in "receipts/YYYY-MM.jsonl" below
// the base path. Lines are only ever appended (and flushed to disk) while files are delivered;
// whole old lines go only when they are older than the backups they describe.
class ReceiptBook {
  public:
    explicit ReceiptBook(std::filesystem::path folder) : folder_(std::move(folder)) {}

    const std::filesystem::path& folder() const { return folder_; }

    // Appends the receipts to the files of their months and flushes them; throws when it
    // cannot.
    void append(const std::vector<Receipt>& receipts) const;
    void append(const Receipt& receipt) const { append(std::vector<Receipt>{receipt}); }

    // Every readable receipt from `since` (YYYY-MM-DD) on, oldest file first. A damaged line is
    // passed over with a warning in the log and counted in `damaged`.
    std::vector<Receipt> read(const std::string& since = "", int* damaged = nullptr) const;

    // Drops receipts dated before `cutoff_date` (YYYY-MM-DD): whole months by removing their
    // file, the month of the cut-off by rewriting it without them. Damaged lines are kept.
    // Returns the number of receipts dropped.
    int prune(const std::string& cutoff_date) const;

  private:
    std::filesystem::path folder_;
};

// The receipts folder below a base path.
std::filesystem::path receipts_folder(const std::filesystem::path& base_path);

std::string receipt_line(const Receipt& receipt);
std::optional<Receipt> parse_receipt_line(const std::string& line);

// The receipts as a table for a terminal: time, size, status, digest prefix, path, kept.
std::string receipts_table(const std::vector<Receipt>& receipts);

}  // namespace quibex
