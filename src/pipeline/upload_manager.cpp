/*
 * Sends staged files to the upload service over multipart POST requests and sorts the answers into
 * delivered files and failure records. The batch path sets aside companions without their pair,
 * sorts the rest, cuts them into batches by document count and bytes, and sends one batch after
 * another. A single BatchResult passes through these steps and gathers the outcome. For an
 * accepted file, the receipt data goes to the FileProcessor before the caller hears of the
 * delivery or the backup starts, and that order has to stay. The single-file path shares the
 * settings and the processor, but makes one attempt per file and uses a fixed folder and type.
 */
#include "pipeline/upload_manager.h"
#include "pipeline/path_below.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <thread>

#include "common/constants.h"
#include "common/path_text.h"
#include "common/strings.h"
#include "config/checked_setting.h"
#include "config/config_store.h"
#include "http/service_message.h"
#include "logging/log.h"
#include "pipeline/file_processor.h"
#include "pipeline/retry_marker.h"
#include "platform/path_order.h"
#include "service/service_client.h"

namespace quibex {

namespace fs = std::filesystem;

namespace {

// Counts requests per batch, the first one included. The log lines in send_batch spell out "/3",
// so they have to change together with this value.
constexpr int kAttempts = 3;
// Applies to batch requests; upload_single_file sets its own 30 seconds.
constexpr auto kConnectTimeout = std::chrono::seconds(120);

// Judges the name after the retry marker is cleaned off, as filter_dx_pairs does, so pairing,
// batch limits and document counts agree on what a companion is.
bool is_companion_path(const fs::path& path) {
    return is_companion_name(clean_retry_marker(path_utf8(path.filename())));
}

// The name of the kind of error that keeps a file from being opened, without its text.
std::string open_error_kind(int err) {
    switch (err) {
        case ENOENT:
            return "FileNotFoundError";
        case EACCES:
        case EPERM:
            return "PermissionError";
        case EISDIR:
            return "IsADirectoryError";
        default:
            return "OSError";
    }
}

}  // namespace

// The URL, timeout, batch size and type mapping are read once here, so a later change in the
// configuration does not reach this manager. The token, base path, temp folder name and verify
// setting are read again at each use.
UploadManager::UploadManager(std::shared_ptr<ConfigStore> config,
                             std::shared_ptr<const ServiceClient> service, RetrySleep sleep)
    : config_(std::move(config)),
      service_(std::move(service)),
      processor_(std::make_shared<FileProcessor>(config_)),
      sleep_(std::move(sleep)) {
    // Calling an empty std::function throws, so a missing waiter is replaced by a real sleep.
    if (!sleep_)
        sleep_ = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
    upload_url_ = config_->get(key::upload_url, "");
    upload_timeout_ = checked_int_setting(*config_, key::upload_timeout, 1800, 10, 24 * 3600);
    batch_size_ = checked_int_setting(*config_, key::batch_size, 20, 1, 1000);
    type_default_ = config_->get(key::type_default).value_or("ToVorsel");
    // "Invoices = Bill, Misc=A=B" maps Invoices to Bill and Misc to "A=B", because only the first
    // "=" splits an entry. An entry without "=" is passed over, and a repeated category keeps its
    // last value.
    for (const auto& entry : split(config_->get(key::type_mapping, ""), ',')) {
        const auto eq = entry.find('=');
        if (eq == std::string::npos)
            continue;
        type_mapping_[trim(entry.substr(0, eq))] = trim(entry.substr(eq + 1));
    }
}

std::string UploadManager::token() const {
    return config_->token();
}

// Lets no std::exception out, so that send_batch can go on to write the failure records for the
// refused batch and those after it.
void UploadManager::clear_token() {
    try {
        config_->forget_refused_token(token());
        config_->save_config();
    } catch (const std::exception&) {
        // The cleared token holds in memory for this run all the same.
    }
}

// The category must match a mapping key exactly, upper and lower case included. Anything else gets
// the default type, which is "ToVorsel" when none is configured.
std::string UploadManager::document_type(const std::string& category) const {
    auto it = type_mapping_.find(category);
    return it != type_mapping_.end() ? it->second : type_default_;
}

// Splits the files into those to send, in their given order, and a failure record for each
// companion whose document is absent. The document has to be in the same list; one that merely
// lies on disk does not count.
std::pair<std::vector<fs::path>, std::vector<FailureRecord>> UploadManager::filter_dx_pairs(
    const std::vector<fs::path>& files) const {
    // The folder is part of the key, so a file of the same name in another folder does not
    // complete a pair. Names are stored cleaned and in lower case, and the lookup below has to
    // prepare its name the same way.
    std::set<std::pair<fs::path, std::string>> keys;
    for (const auto& f : files)
        keys.emplace(f.parent_path(), to_lower(clean_retry_marker(path_utf8(f.filename()))));
    std::vector<fs::path> kept;
    std::vector<FailureRecord> failed;
    for (const auto& f : files) {
        const std::string cleaned = clean_retry_marker(path_utf8(f.filename()));
        if (!is_companion_name(cleaned)) {
            kept.push_back(f);
            continue;
        }
        // Cuts off the four characters of the ending: "Scan.PDF.dx_" gives "Scan.PDF", which is
        // looked up as "scan.pdf".
        const std::string base = cleaned.substr(0, cleaned.size() - 4);
        if (keys.count({f.parent_path(), to_lower(base)}) > 0) {
            kept.push_back(f);
            continue;
        }
        log::info("Skipping orphan .dx_ file: {} (pair {} missing in {})", path_utf8(f.filename()),
                  base, path_utf8(f.parent_path().filename()));
        failed.push_back({f, "Orphan .dx_ file: pair " + base + " missing in same folder"});
    }
    return {kept, failed};
}

// Returns the folders between the temp directory and the file: temp/Invoices/2024/a.pdf gives
// {Invoices, 2024}. The result has at least one entry, which category_of relies on when it takes
// the front.
std::vector<std::string> UploadManager::get_relative_folder_parts(const fs::path& file_path) const {
    const fs::path temp = utf8_path(config_->get_base_path()) / "System" /
                          utf8_path(config_->get(key::temp_dir_name, "temp"));
    const fs::path relative = path_below(file_path, temp);
    std::vector<std::string> parts;
    if (!relative.empty()) {
        for (const auto& part : relative)
            parts.push_back(path_utf8(part));
    }
    // Two parts mean at least one folder plus the file name, and the name is dropped. A file lying
    // directly in temp has only its name, so it falls through to the name of its parent folder, as
    // does a path for which path_below gives nothing.
    if (parts.size() >= 2) {
        parts.pop_back();
        return parts;
    }
    return {path_utf8(file_path.parent_path().filename())};
}

std::string UploadManager::category_of(const fs::path& file_path) const {
    return get_relative_folder_parts(file_path).front();
}

// Joins with "/" on every platform, since the result goes to the service and into the delivery
// record and is not used as a local path.
std::string UploadManager::get_relative_folder_path(const fs::path& file_path) const {
    std::string joined;
    for (const auto& part : get_relative_folder_parts(file_path)) {
        if (!joined.empty())
            joined += "/";
        joined += part;
    }
    return joined;
}

// Works through the batches one at a time and returns when the last is settled. Orphans, oversized
// files and failed batches add to the same failure list, so an exit that skips files must first
// write their records.
BatchResult UploadManager::upload_files_batch(const std::vector<fs::path>& files,
                                              const ProgressCallback& callback,
                                              std::optional<int> timeout_override,
                                              const CancelEvent* cancel,
                                              const DeliveredCallback& on_delivered) {
    BatchResult result;
    if (files.empty())
        return result;
    auto [kept, orphans] = filter_dx_pairs(files);
    result.failed = std::move(orphans);
    // Batches are cut from neighbouring files, so this order decides which files travel together.
    std::sort(kept.begin(), kept.end(), path_less);
    if (kept.empty())
        return result;

    // Without a token no request is made, and each remaining file gets its record here; orphans
    // keep the reason they already have.
    if (token().empty()) {
        log::error("No OAuth token configured for batch upload");
        for (const auto& f : kept)
            result.failed.push_back({f, "No OAuth token"});
        return result;
    }
    // An override replaces the configured timeout for this run only. It applies to each request,
    // not to the run as a whole.
    const auto read_timeout = std::chrono::seconds(timeout_override.value_or(upload_timeout_));

    std::vector<Batch> batches;
    Batch current;
    std::uint64_t current_bytes = 0;
    // The check for files keeps the closing call after the loop from adding an empty batch when
    // everything was rejected. Assigning a fresh Batch also sets the document count back to 0,
    // which a move would leave as it was.
    auto close_batch = [&] {
        if (!current.files.empty())
            batches.push_back(std::move(current));
        current = Batch{};
        current_bytes = 0;
    };
    for (const auto& f : kept) {
        std::error_code ec;
        std::uint64_t size = fs::file_size(f, ec);
        // On an error file_size returns the largest value of its type, which would pass for an
        // oversized file. With 0 the file stays in, and the open check in send_batch decides about
        // it.
        if (ec)
            size = 0;
        const bool companion = is_companion_path(f);
        if (size > MAX_BATCH_SIZE_BYTES) {
            log::error("Rejecting {}: size {} bytes exceeds 25MB limit", path_utf8(f.filename()),
                       size);
            result.failed.push_back({f, "File exceeds maximum size limit (25MB)"});
            continue;
        }
        // A companion does not count as a document and cannot close a batch by count, only by
        // bytes. With a batch size of 2 and the order a.pdf, a.pdf.dx_, b.pdf, b.pdf.dx_, c.pdf,
        // the first four share a batch and c.pdf starts the next. An empty batch is not closed, so
        // a file of exactly the size limit still finds a place.
        if (!current.files.empty()) {
            const bool documents_full = !companion && current.documents >= batch_size_;
            const bool bytes_full = current_bytes + size > MAX_BATCH_SIZE_BYTES;
            if (documents_full || bytes_full)
                close_batch();
        }
        current.files.push_back(f);
        current.sizes.push_back({size, !companion});
        current_bytes += size;
        if (!companion)
            ++current.documents;
    }
    close_batch();

    // The totals cover only what is in the batches, so orphans and oversized files do not hold the
    // progress below its end.
    UploadProgress progress;
    for (const auto& batch : batches) {
        progress.files_total += batch.documents;
        for (const auto& file : batch.sizes)
            progress.bytes_total += file.size;
    }
    auto report = [this](const UploadProgress& now) {
        if (!progress_listener_)
            return;
        try {
            progress_listener_(now);
        } catch (const std::exception& e) {
            log::debug("Progress listener failed: {}", e.what());
        }
    };
    report(progress);
    const int n = static_cast<int>(batches.size());
    for (int k = 1; k <= n; ++k) {
        // Starts from the totals reached so far, and done() is taken over however the batch ended,
        // so a failed batch moves the progress on as well.
        const BatchProgress batch_progress(progress, batches[k - 1].sizes);
        const BatchEnd end = send_batch(batches[k - 1], k, n, batches, read_timeout, cancel,
                                        callback, on_delivered, batch_progress, result);
        progress = batch_progress.done();
        report(progress);
        // send_batch has already written failure records for the later batches when it returns
        // Abort, so leaving the loop loses no file.
        if (end == BatchEnd::Abort)
            break;
    }
    // Reached after an abort too, so the listener learns that the run is over.
    progress.running = false;
    report(progress);
    // The success figure leaves companions out, while the failed figure counts every record,
    // companions included.
    int documents = 0;
    for (const auto& f : result.delivered) {
        if (!is_companion_path(f))
            ++documents;
    }
    log::info("Batch upload total - Success: {}, Failed: {}", documents, result.failed.size());
    return result;
}

// Settles one batch, with k counted from 1. Next means this batch has its outcome and the run may
// go on; Abort means the later batches have been given failure records as well. Each path that
// returns has to settle the batch's files exactly once.
UploadManager::BatchEnd UploadManager::send_batch(
    const Batch& batch, int k, int n, const std::vector<Batch>& batches,
    std::chrono::seconds read_timeout, const CancelEvent* cancel, const ProgressCallback& callback,
    const DeliveredCallback& on_delivered, const BatchProgress& progress, BatchResult& result) {
    auto fail_batch = [&](const Batch& b, const std::string& reason) {
        for (const auto& f : b.files)
            result.failed.push_back({f, reason});
    };
    // Because k counts from 1, batches[k] is already the batch after this one: with k = 2 and n =
    // 4 the loop fails indexes 2 and 3, the third and fourth batches.
    auto fail_rest = [&](const std::string& reason) {
        for (int later = k; later < n; ++later)
            fail_batch(batches[later], reason);
    };

    if (cancel != nullptr && cancel->is_set()) {
        log::info("Upload cancelled - skipping remaining {} batches", n - k + 1);
        fail_batch(batch, "Upload cancelled");
        fail_rest("Upload cancelled");
        return BatchEnd::Abort;
    }

    if (callback) {
        callback("Uploading batch " + std::to_string(k) + "/" + std::to_string(n) + " (" +
                     std::to_string(batch.documents) + " documents)",
                 k, n);
    }

    // Every file must open before anything is sent; the HTTP client streams them from disk.
    for (const auto& f : batch.files) {
        // One file that cannot be opened fails the whole batch before a request is made, and the
        // run goes on with the next batch.
        std::ifstream probe(f, std::ios::binary);
        if (!probe) {
            // Read before the log call, which could overwrite errno.
            const int err = errno;
            log::error("Cannot open upload batch: {}", open_error_kind(err));
            fail_batch(batch, "Unable to read upload file");
            return BatchEnd::Next;
        }
    }

    RequestOptions options;
    options.connect_timeout = kConnectTimeout;
    options.read_timeout = read_timeout;
    // The index ties a file's form fields to its file part below, and note_deliveries reads the
    // answer by the same index, so both loops must follow the order of batch.files.
    // upload_single_file uses the same field names, with "Files" and "files" spelled as here.
    for (std::size_t i = 0; i < batch.files.size(); ++i) {
        const std::string index = std::to_string(i);
        options.form.emplace_back("Files[" + index + "].RelativeFolderPath",
                                  get_relative_folder_path(batch.files[i]));
        options.form.emplace_back("files[" + index + "].Type",
                                  document_type(category_of(batch.files[i])));
    }
    for (std::size_t i = 0; i < batch.files.size(); ++i) {
        // The file is read from its path on disk but sent under its name without the retry marker.
        options.files.push_back({"Files[" + std::to_string(i) + "].File", batch.files[i],
                                 clean_retry_marker(path_utf8(batch.files[i].filename())),
                                 "application/octet-stream"});
    }
    const std::string url = upload_url_ + "/api/upload/multiple";
    // The callback holds progress by reference, which works because the caller's object outlives
    // this call. Each attempt reports from the same starting point, so the figure can fall back
    // when a batch is sent again.
    if (progress_listener_) {
        options.on_upload_progress = [this, &progress](std::uint64_t sent, std::uint64_t total) {
            try {
                progress_listener_(progress.at(sent, total));
            } catch (const std::exception&) {
                // A listener's trouble never costs the transfer.
            }
        };
    }

    // Only transport errors, 429 and statuses outside 4xx other than 200 lead to another attempt.
    // The other outcomes return from inside the loop.
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        // Settles only this batch. The check at the top of send_batch then finds the event still
        // set at the next batch and fails the rest.
        if (cancel != nullptr && cancel->is_set()) {
            log::info("Upload cancelled before network call");
            fail_batch(batch, "Upload cancelled");
            return BatchEnd::Next;
        }
        try {
            // Read inside the try, so that a failure to get the setting becomes a failure record
            // for this batch and does not end the run.
            options.verify = config_->requests_verify();
            const http::Response response = service_->request("POST", url, options);
            if (response.status == 200) {
                // An answer that cannot be judged is not followed by another attempt: the service
                // did say 200 and may already hold the files.
                auto outcome = judge_acknowledgement(response.body, batch.files);
                if (!outcome) {
                    log::error("Invalid upload acknowledgement; retaining all batch files");
                    fail_batch(batch, "Invalid upload acknowledgement");
                    return BatchEnd::Next;
                }
                // Has to come before the result is filled and the handler is called. The
                // scheduler's handler queues the backup, and the processor should have the receipt
                // data by then. If this call throws, the handler below fails the batch while no
                // file of it is listed as delivered, so none is listed twice.
                note_deliveries(batch, k, attempt, response);
                result.delivered.insert(result.delivered.end(), outcome->delivered.begin(),
                                        outcome->delivered.end());
                result.failed.insert(result.failed.end(), outcome->failed.begin(),
                                     outcome->failed.end());
                if (on_delivered && !outcome->delivered.empty()) {
                    // Caught here because the outer handler would record the whole batch as
                    // failed, although its files are already in the result.
                    try {
                        on_delivered(outcome->delivered);
                    } catch (const std::exception& e) {
                        log::error("Handling delivered files failed: {}", e.what());
                    }
                }
                return BatchEnd::Next;
            }
            // A refused token would fail the later batches too, so they get the same reason
            // without being sent. UploadScheduler::settle compares the reason with "Auth error
            // 401" to decide on its sign-in message, so the wording must stay the same in both
            // places.
            if (response.status == 401 || response.status == 403) {
                const std::string reason = "Auth error " + std::to_string(response.status);
                log::error("{} - aborting further uploads", reason);
                clear_token();
                fail_batch(batch, reason);
                fail_rest(reason);
                return BatchEnd::Abort;
            }
            log::error("Batch {} failed HTTP {} attempt {}/3", k, response.status, attempt);
            // Gives up on this batch without using the attempts that are left, but later batches
            // still go out. A 429 is left out because it asks the client to slow down, which the
            // wait below does.
            if (response.status >= 400 && response.status <= 499 && response.status != 429) {
                // The service's own words often name the file it refused: the only clue.
                if (const std::string said = service_message(response.body); !said.empty())
                    log::error("Batch {} refused by the service: {}", k, said);
                fail_batch(batch, "HTTP " + std::to_string(response.status));
                return BatchEnd::Next;
            }
            if (attempt == kAttempts) {
                fail_batch(batch,
                           "Max retries reached (HTTP " + std::to_string(response.status) + ")");
                // A 5xx that lasts through three attempts ends the run, while a lasting 429 costs
                // only this batch.
                if (response.status >= 500) {
                    log::error("Persistent server error - aborting remaining batches");
                    fail_rest("Aborted due to server error " + std::to_string(response.status));
                    return BatchEnd::Abort;
                }
                return BatchEnd::Next;
            }
        } catch (const http::TransportError& e) {
            // Checked before the attempts are counted, so a transfer that breaks after a cancel is
            // recorded as cancelled and not as a network error.
            if (cancel != nullptr && cancel->is_set()) {
                log::info("Upload cancelled during network retry");
                fail_batch(batch, "Upload cancelled");
                return BatchEnd::Next;
            }
            log::error("Network error batch {} attempt {}/3: {}", k, attempt, e.what());
            if (attempt == kAttempts) {
                fail_batch(batch, std::string("Network error: ") + e.what());
                log::error("Persistent network error - aborting remaining batches");
                fail_rest("Aborted due to network error");
                return BatchEnd::Abort;
            }
        } catch (const std::exception& e) {
            log::error("Unexpected error batch {}: {}", k, e.what());
            fail_batch(batch, std::string("Error: ") + e.what());
            return BatchEnd::Next;
        }
        // Waits 1 second after the first attempt and 2 after the second. The third returns above
        // on every path, so no wait follows it.
        sleep_(std::chrono::seconds(1 << (attempt - 1)));
    }
    return BatchEnd::Next;
}

// Hands the processor a delivery record for each accepted file, matching the batch, the answer and
// the checksums by index. The answer is parsed again as ordered_json, which keeps the service's
// key order in the stored item.
void UploadManager::note_deliveries(const Batch& batch, int k, int attempt,
                                    const http::Response& response) {
    // Called for an acknowledgement already judged valid: one object per file, in order.
    const auto items = nlohmann::ordered_json::parse(response.body, nullptr, false);
    for (std::size_t i = 0; i < batch.files.size(); ++i) {
        const auto& item = items[i];
        if (!item["success"].get<bool>())
            continue;
        const fs::path& file = batch.files[i];
        Delivery delivery;
        // Built with the same helpers as the form fields, so the record names the path that was
        // sent, such as "Invoices/2024/a.pdf".
        delivery.relative_path =
            get_relative_folder_path(file) + "/" + clean_retry_marker(path_utf8(file.filename()));
        std::error_code ec;
        delivery.size = fs::file_size(file, ec);
        if (i < response.file_sha256.size())
            delivery.sha256 = response.file_sha256[i];
        delivery.batch = k;
        // The number of the attempt that got through: 2 when the first one failed.
        delivery.request = attempt;
        delivery.index = static_cast<int>(i);
        delivery.status = response.status;
        delivery.answer = item;
        processor_->expect_receipt(file, std::move(delivery));
    }
}

// Sends the files singly and backs each one up as soon as it is accepted. The two counts cover the
// files left after pairing, and a companion counts as a file here, unlike in the batch path.
std::pair<int, int> UploadManager::upload_files(const std::vector<fs::path>& files,
                                                const ProgressCallback& callback) {
    if (files.empty())
        return {0, 0};
    auto [kept, orphans] = filter_dx_pairs(files);
    if (kept.empty())
        return {0, 0};
    const int n = static_cast<int>(kept.size());
    log::info("Starting upload of {} files (single-file path)", n);
    int success = 0;
    int failed = 0;
    for (int i = 1; i <= n; ++i) {
        const fs::path& file = kept[i - 1];
        const std::string name = path_utf8(file.filename());
        // The try stands inside the loop, so an exception costs one file and the rest are still
        // sent.
        try {
            if (callback)
                callback("Uploading " + name, i, n);
            if (upload_single_file(file)) {
                ++success;
                log::info("Successfully uploaded: {}", name);
                handle_uploaded_file(file);
            } else {
                ++failed;
                log::error("Failed to upload: {}", name);
            }
        } catch (const std::exception& e) {
            ++failed;
            log::error("Error uploading {}: {}", name, e.what());
        }
    }
    log::info("Upload complete - Success: {}, Failed: {}", success, failed);
    return {success, failed};
}

// Checks size, extension and token before the network is used, then makes a single request without
// retries. True means the service confirmed this file; the other outcomes are logged and give
// false.
bool UploadManager::upload_single_file(const fs::path& file_path) {
    const std::string name = path_utf8(file_path.filename());
    std::error_code ec;
    const auto size = fs::file_size(file_path, ec);
    if (ec) {
        log::warning("Could not read the size of {}: {}", name, ec.message());
    } else if (size > MAX_BATCH_SIZE_BYTES) {
        log::error("Upload rejected - file too large: {} ({} bytes)", name, size);
        return false;
    }
    const auto& allowed = processor_->allowed_extensions_set();
    const std::string ext = last_extension(name);
    // An empty set of extensions puts no limit on them.
    if (!allowed.empty() && allowed.count(ext) == 0) {
        log::error("Upload rejected - extension not allowed: {} for {}", ext, path_utf8(file_path));
        return false;
    }
    if (token().empty()) {
        log::error("No OAuth token configured");
        return false;
    }
    try {
        RequestOptions options;
        options.verify = config_->requests_verify();
        options.connect_timeout = std::chrono::seconds(30);
        options.read_timeout = std::chrono::seconds(upload_timeout_);
        // Folder and type are fixed here, not taken from the file's location, and the delivery
        // record below repeats the same folder.
        options.form = {{"Files[0].RelativeFolderPath", "ToVorsel"}, {"files[0].Type", "ToVorsel"}};
        options.files = {
            {"Files[0].File", file_path, clean_retry_marker(name), "application/octet-stream"}};
        const auto response =
            service_->request("POST", upload_url_ + "/api/upload/multiple", options);
        if (response.status == 200) {
            auto body = nlohmann::json::parse(response.body, nullptr, false);
            if (body.is_discarded()) {
                log::error("Network error uploading {}: {}", name, "the answer is not JSON");
                return false;
            }
            // Each test makes the next one possible: body[0] needs an array with an entry, and the
            // key lookup needs an object. Only the JSON value true counts, so [{"success":
            // "true"}] is not a delivery.
            const bool delivered = body.is_array() && body.size() == 1 && body[0].is_object() &&
                                   body[0].contains("success") && body[0]["success"] == true;
            if (delivered) {
                Delivery delivery;
                delivery.relative_path = "ToVorsel/" + clean_retry_marker(name);
                delivery.size = fs::file_size(file_path, ec);
                if (!response.file_sha256.empty())
                    delivery.sha256 = response.file_sha256.front();
                delivery.batch = 1;
                delivery.request = 1;
                delivery.status = response.status;
                // Writing the item out and parsing it again turns it into the ordered type that
                // the record takes.
                delivery.answer = nlohmann::ordered_json::parse(body[0].dump());
                processor_->expect_receipt(file_path, std::move(delivery));
            }
            return delivered;
        }
        // Once the token is empty, the files that follow in upload_files stop at the check above
        // without a request.
        if (response.status == 401 || response.status == 403) {
            log::error("Upload failed due to Token invalid or expired");
            try {
                config_->forget_refused_token(token());
                config_->save_config();
            } catch (const std::exception& e) {
                log::warning("Failed to save config after clearing token: {}", e.what());
            }
            return false;
        }
        log::error("Upload failed for {}: HTTP {}", name, response.status);
        return false;
    } catch (const http::TransportError& e) {
        log::error("Network error uploading {}: {}", name, e.what());
        return false;
    } catch (const std::exception& e) {
        log::error("Unexpected error uploading {}: {}", name, e.what());
        return false;
    }
}

// Keeps backup errors to itself: upload_files has already counted the file as a success, and an
// exception reaching it would count the same file as failed too.
void UploadManager::handle_uploaded_file(const fs::path& file_path) {
    try {
        processor_->backup_files({file_path});
    } catch (const std::exception& e) {
        log::error("Error handling uploaded file {}: {}", path_utf8(file_path.filename()),
                   e.what());
    }
}

// Shows the values read at construction; a timeout override given to a single run does not appear
// here.
std::map<std::string, std::string> UploadManager::get_upload_stats() const {
    return {{"upload_url", upload_url_},
            {"timeout", std::to_string(upload_timeout_)},
            {"batch_size", std::to_string(batch_size_)}};
}

}  // namespace quibex
