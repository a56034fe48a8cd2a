#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/cancel_event.h"
#include "http/http_client.h"
#include "pipeline/acknowledgement.h"
#include "pipeline/upload_progress.h"

namespace quibex {

class ConfigStore;
class FileProcessor;
class ServiceClient;

// callback(message, current, total)
using ProgressCallback = std::function<void(const std::string&, int, int)>;
// Called with the files of one batch that the service acknowledged, as soon as the answer is
// judged (before the next batch goes out).
using DeliveredCallback = std::function<void(const std::vector<std::filesystem::path>&)>;
// How the manager waits between attempts; tests record the waits instead.
using RetrySleep = std::function<void(std::chrono::milliseconds)>;

// Delivers staged files to the upload service in multipart batches of at most `batch_size`
// documents and MAX_BATCH_SIZE_BYTES bytes, streamed from disk. Every file given to a run comes
// back delivered or with exactly one failure record.
class UploadManager {
  public:
    UploadManager(std::shared_ptr<ConfigStore> config, std::shared_ptr<const ServiceClient> service,
                  RetrySleep sleep = {});

    BatchResult upload_files_batch(const std::vector<std::filesystem::path>& files,
                                   const ProgressCallback& callback = {},
                                   std::optional<int> timeout_override = std::nullopt,
                                   const CancelEvent* cancel_event = nullptr,
                                   const DeliveredCallback& on_delivered = {});
    std::pair<int, int> upload_files(const std::vector<std::filesystem::path>& files,
                                     const ProgressCallback& callback = {});
    bool upload_single_file(const std::filesystem::path& file_path);
    void handle_uploaded_file(const std::filesystem::path& file_path);

    std::pair<std::vector<std::filesystem::path>, std::vector<FailureRecord>> filter_dx_pairs(
        const std::vector<std::filesystem::path>& files) const;
    std::vector<std::string> get_relative_folder_parts(
        const std::filesystem::path& file_path) const;
    std::string category_of(const std::filesystem::path& file_path) const;
    std::string get_relative_folder_path(const std::filesystem::path& file_path) const;
    std::string document_type(const std::string& category) const;

    // The staging, backup and quarantine side of this manager's configuration, shared with the
    // cycle that stages what the manager sends.
    std::shared_ptr<FileProcessor> processor() const { return processor_; }

    // Told how far each batch run has come while its requests go out, as often as the
    // transport reports (the listener throttles); set before the manager is shared.
    void set_progress_listener(UploadProgressListener listener) {
        progress_listener_ = std::move(listener);
    }

    // {"upload_url", "timeout", "batch_size"}
    std::map<std::string, std::string> get_upload_stats() const;

  private:
    struct Batch {
        std::vector<std::filesystem::path> files;
        std::vector<BatchProgress::File> sizes;
        int documents = 0;
    };
    enum class BatchEnd { Next, Abort };
    BatchEnd send_batch(const Batch& batch, int k, int n, const std::vector<Batch>& batches,
                        std::chrono::seconds read_timeout, const CancelEvent* cancel,
                        const ProgressCallback& callback, const DeliveredCallback& on_delivered,
                        const BatchProgress& progress, BatchResult& result);
    void note_deliveries(const Batch& batch, int k, int attempt, const http::Response& response);
    std::string token() const;
    void clear_token();

    std::shared_ptr<ConfigStore> config_;
    std::shared_ptr<const ServiceClient> service_;
    std::shared_ptr<FileProcessor> processor_;
    RetrySleep sleep_;
    UploadProgressListener progress_listener_;
    std::string upload_url_;
    int upload_timeout_;
    int batch_size_;
    std::string type_default_;
    std::map<std::string, std::string> type_mapping_;
};

}  // namespace quibex
