/*
 * Stores receipts as JSON lines in one file per month, and reads, thins out and prints them.
 * receipt_line and parse_receipt_line are the two halves of the line format, so a key renamed in
 * one must be renamed in the other. Dates are compared as text, which works because YYYY-MM-DD is
 * zero-padded and puts the largest unit first. The month in a file's name lets read and prune pass
 * over whole files without opening them, which relies on append filing each receipt under the
 * month of its own time.
 */
#include "pipeline/receipt_book.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "common/path_text.h"
#include "common/py_json.h"
#include "common/strings.h"
#include "logging/log.h"
#include "platform/file_lock.h"

namespace quibex {

namespace fs = std::filesystem;

namespace {

// "2026-12.jsonl" and the like; anything else in the folder is not ours.
bool is_month_file(const fs::path& path) {
    const std::string name = path_utf8(path.filename());
    // The length is tested first, so the fixed positions read here and below exist: 7 characters
    // of month and 6 of ".jsonl" make 13.
    if (name.size() != 13 || name.substr(7) != ".jsonl" || name[4] != '-')
        return false;
    for (int i : {0, 1, 2, 3, 5, 6}) {
        if (name[static_cast<std::size_t>(i)] < '0' || name[static_cast<std::size_t>(i)] > '9')
            return false;
    }
    return true;
}

std::vector<fs::path> month_files(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    // A missing or unreadable folder sets ec and yields no files instead of throwing; an error on
    // the way ends the listing with what was found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (is_month_file(it->path()))
            files.push_back(it->path());
    }
    // Directory order is unspecified; sorting the names puts the months in date order, which read
    // passes on to its callers.
    std::sort(files.begin(), files.end());
    return files;
}

std::string human_size(std::uint64_t bytes) {
    std::ostringstream out;
    if (bytes < 1024) {
        out << bytes << " B";
    } else if (bytes < 1024 * 1024) {
        // Adding half a unit rounds to the nearest KB: 1535 bytes give 1 KB, 1536 give 2 KB.
        out << (bytes + 512) / 1024 << " KB";
    } else {
        out.precision(1);
        out << std::fixed << static_cast<double>(bytes) / (1024.0 * 1024.0) << " MB";
    }
    return out.str();
}

}  // namespace

fs::path receipts_folder(const fs::path& base_path) {
    return base_path / "receipts";
}

std::string receipt_line(const Receipt& receipt) {
    const Delivery& d = receipt.delivery;
    nlohmann::ordered_json record;
    record["time"] = receipt.time;
    record["path"] = d.relative_path;
    record["size"] = d.size;
    record["sha256"] = d.sha256;
    record["batch"] = d.batch;
    record["request"] = d.request;
    record["index"] = d.index;
    record["status"] = d.status;
    record["answer"] = d.answer;
    record["kept"] = receipt.kept;
    return dump_record(record);
}

std::optional<Receipt> parse_receipt_line(const std::string& line) {
    const auto json = nlohmann::ordered_json::parse(line, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    // at() throws on a missing key and get() on a wrong type, and both end in the catch below as
    // "no receipt". "index" and "answer" may be absent and then take their defaults.
    try {
        Receipt receipt;
        receipt.time = json.at("time").get<std::string>();
        receipt.kept = json.at("kept").get<std::string>();
        Delivery& d = receipt.delivery;
        d.relative_path = json.at("path").get<std::string>();
        d.size = json.at("size").get<std::uint64_t>();
        d.sha256 = json.at("sha256").get<std::string>();
        d.batch = json.at("batch").get<int>();
        d.request = json.at("request").get<int>();
        d.index = json.value("index", 0);
        d.status = json.at("status").get<int>();
        d.answer = json.value("answer", nlohmann::ordered_json());
        // Ten characters make up YYYY-MM-DD, the part that read and prune compare; a shorter time
        // has no full date.
        if (receipt.time.size() < 10)
            return std::nullopt;
        return receipt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

void ReceiptBook::append(const std::vector<Receipt>& receipts) const {
    if (receipts.empty())
        return;
    fs::create_directories(folder_);
    // Lines are gathered per month first, so a batch that runs over midnight on 31 December goes
    // to two files, each appended to once.
    std::map<std::string, std::string> by_month;
    for (const auto& receipt : receipts)
        by_month[receipt.time.substr(0, 7)] += receipt_line(receipt) + "\n";
    for (const auto& [month, lines] : by_month) {
        const fs::path file = folder_ / utf8_path(month + ".jsonl");
        // A process killed in mid-append leaves a line without its end: the next receipt must
        // start a line of its own, or it would be lost with the torn one.
        std::ifstream tail(file, std::ios::binary | std::ios::ate);
        bool torn = false;
        // The stream was opened at its end, so tellg gives the size. A missing or empty file has
        // no last byte to look at and is not torn.
        if (tail && tail.tellg() > 0) {
            tail.seekg(-1, std::ios::end);
            torn = tail.get() != '\n';
        }
        tail.close();
        // The extra line end closes off the torn piece, which read then judges by itself: if just
        // its line end was lost, it is a whole receipt again.
        append_to_file(file, torn ? "\n" + lines : lines);
    }
}

std::vector<Receipt> ReceiptBook::read(const std::string& since, int* damaged) const {
    std::vector<Receipt> receipts;
    int bad = 0;
    for (const auto& file : month_files(folder_)) {
        // A month that ended before `since` holds nothing wanted.
        if (!since.empty() && path_utf8(file.filename()).substr(0, 7) < since.substr(0, 7))
            continue;
        std::ifstream in(file, std::ios::binary);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            // Tolerates files saved with Windows line ends.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Blank lines are not damage, but they still count in the number that the warning
            // shows.
            if (line.empty())
                continue;
            auto receipt = parse_receipt_line(line);
            if (!receipt) {
                ++bad;
                log::warning("Damaged receipt skipped: {} line {}", path_utf8(file), number);
                continue;
            }
            // The month test let the whole month of `since` through; with 2026-03-15, the receipts
            // of 1 to 14 March are dropped here.
            if (!since.empty() && receipt->time.substr(0, 10) < since)
                continue;
            receipts.push_back(std::move(*receipt));
        }
    }
    // Set on each call, also to 0, and not added to an earlier count.
    if (damaged != nullptr)
        *damaged = bad;
    return receipts;
}

int ReceiptBook::prune(const std::string& cutoff_date) const {
    int dropped = 0;
    const std::string cutoff_month = cutoff_date.substr(0, 7);
    for (const auto& file : month_files(folder_)) {
        const std::string month = path_utf8(file.filename()).substr(0, 7);
        // With a cut-off of 2026-03-15, the April file is not opened, while March and earlier
        // months are checked line by line.
        if (month > cutoff_month)
            continue;
        std::ifstream in(file, std::ios::binary);
        std::string kept_text;
        std::string line;
        int old = 0;
        while (std::getline(in, line)) {
            auto receipt = parse_receipt_line(line);
            // The comparison is strict, so receipts of the cut-off day itself stay. A damaged line
            // has no date to judge by and falls through to the kept text.
            if (receipt && receipt->time.substr(0, 10) < cutoff_date) {
                ++old;
                continue;
            }
            if (!line.empty())
                kept_text += line + "\n";
        }
        // Closed before the file is removed or replaced, which Windows can refuse while it is
        // open.
        in.close();
        // Without an old line the file is left as it is, not rewritten with the same content.
        if (old == 0)
            continue;
        std::error_code ec;
        if (kept_text.empty()) {
            fs::remove(file, ec);
        } else {
            write_file_atomically(file, kept_text);
        }
        // ec can be set here by the removal alone. A month that could not be removed is left out
        // of the count, and the next one is still tried.
        if (ec) {
            log::warning("Could not remove old receipts {}: {}", path_utf8(file), ec.message());
            continue;
        }
        dropped += old;
        log::info("Removed {} old receipts from {}", old, path_utf8(file));
    }
    return dropped;
}

std::string receipts_table(const std::vector<Receipt>& receipts) {
    // The headings are an ordinary first row, so they widen their columns like any other cell and
    // the table is complete even without receipts.
    std::vector<std::vector<std::string>> rows{
        {"Time", "Size", "Status", "SHA-256", "File", "Kept in"}};
    for (const auto& r : receipts) {
        rows.push_back({r.time, human_size(r.delivery.size), std::to_string(r.delivery.status),
                        r.delivery.sha256.substr(0, 12), r.delivery.relative_path, r.kept});
    }
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], utf8_length(row[i]));
    }
    std::string out;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            // Two spaces separate the columns: under "Status" (6 wide), "200" gets 6 - 3 + 2 = 5.
            // The last cell is not padded, which avoids trailing blanks.
            if (i + 1 < row.size())
                line += std::string(widths[i] - utf8_length(row[i]) + 2, ' ');
        }
        out += line + "\n";
    }
    return out;
}

}  // namespace quibex
