#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace quibex {

// How far a run of the uploader has come. Files count documents only (companions travel
// unseen, as in every count shown to the user); bytes count every file's content.
struct UploadProgress {
    int files_done = 0;
    int files_total = 0;
    std::uint64_t bytes_done = 0;
    std::uint64_t bytes_total = 0;
    // False in the run's last report, however the run ended.
    bool running = true;
    bool operator==(const UploadProgress&) const = default;
};

using UploadProgressListener = std::function<void(const UploadProgress&)>;

// Turns the transport's count of body bytes sent for one request into the run's progress.
class BatchProgress {
  public:
    struct File {
        std::uint64_t size = 0;
        bool document = true;
    };
    // `before`: the progress when this batch starts; `files`: the batch in request order.
    BatchProgress(UploadProgress before, std::vector<File> files);

    // `sent` of `body_total` bytes of the request body are out (the multipart framing
    // included, so the share of the body stands for the share of the files' content). A file
    // counts once all of its bytes are out.
    UploadProgress at(std::uint64_t sent, std::uint64_t body_total) const;
    // The batch is over, however it ended.
    UploadProgress done() const;

  private:
    UploadProgress before_;
    std::vector<File> files_;
    std::uint64_t bytes_ = 0;
};

}  // namespace quibex
