/*
 * Keeps the request counter and the list of stored files under one mutex, so that one thread can
 * add while another asks for the list.
 */
#include "received_log.h"

namespace quibex::devserver {

int ReceivedLog::next_request_number() {
    std::lock_guard lock(mutex_);
    // The counter starts at 0 and is raised before it is returned, so the first number is 1.
    return ++last_request_;
}

void ReceivedLog::add(ReceivedFile file) {
    std::lock_guard lock(mutex_);
    files_.push_back(std::move(file));
}

nlohmann::json ReceivedLog::to_json() const {
    std::lock_guard lock(mutex_);
    auto list = nlohmann::json::array();
    for (const auto& file : files_) {
        list.push_back({
            {"request", file.request},
            {"relative_folder_path", file.relative_folder_path},
            {"type", file.type},
            {"file_name", file.file_name},
            {"stored_path", file.stored_path},
            {"size", file.size},
            {"sha256", file.sha256},
            {"fields", file.fields},
        });
    }
    return list;
}

void ReceivedLog::clear() {
    std::lock_guard lock(mutex_);
    // Numbering restarts together with the list, so the next request is 1 again.
    last_request_ = 0;
    files_.clear();
}

}  // namespace quibex::devserver
