/*
 * Scales body bytes sent down to the batch's file bytes and adds them to the progress saved before
 * the batch, so repeated calls never accumulate.
 */
#include "pipeline/upload_progress.h"

#include <utility>

namespace quibex {

BatchProgress::BatchProgress(UploadProgress before, std::vector<File> files)
    : before_(before), files_(std::move(files)) {
    for (const auto& f : files_)
        bytes_ += f.size;
}

UploadProgress BatchProgress::at(std::uint64_t sent, std::uint64_t body_total) const {
    UploadProgress now = before_;
    if (body_total == 0)
        return now;
    if (sent > body_total)
        sent = body_total;
    // With files of 100 and 300 bytes, 250 of 500 body bytes give out = 200: the first file (end
    // 100) counts, the second (end 400) does not.
    const auto share = static_cast<long double>(sent) / static_cast<long double>(body_total);
    const auto out = static_cast<std::uint64_t>(share * static_cast<long double>(bytes_));
    now.bytes_done += out;
    std::uint64_t end = 0;
    for (const auto& f : files_) {
        end += f.size;
        if (end > out)
            break;
        if (f.document)
            ++now.files_done;
    }
    return now;
}

UploadProgress BatchProgress::done() const {
    UploadProgress now = before_;
    now.bytes_done += bytes_;
    for (const auto& f : files_) {
        if (f.document)
            ++now.files_done;
    }
    return now;
}

}  // namespace quibex
