/*
 * Keeps an in-memory list of requests that fills in two steps: begin() stores a record without a
 * status and returns a ticket, and finish() uses that ticket to add the status later. One mutex
 * guards the records, the counter and the generation together.
 */
#include "request_journal.h"

namespace quibex::devserver {

RequestJournal::Ticket RequestJournal::begin(RequestRecord record) {
    std::lock_guard lock(mutex_);
    const int number = ++last_number_;
    record.status.reset();
    records_.emplace(number, std::move(record));
    return {generation_, number};
}

void RequestJournal::finish(const Ticket& ticket, int status) {
    std::lock_guard lock(mutex_);
    // With ticket {0, 3} and a clear() in between, number 3 may already belong to a newer request;
    // comparing 0 with 1 keeps the old status off it.
    if (ticket.generation != generation_)
        return;
    if (auto it = records_.find(ticket.number); it != records_.end())
        it->second.status = status;
}

nlohmann::json RequestJournal::to_json() const {
    std::lock_guard lock(mutex_);
    auto list = nlohmann::json::array();
    for (const auto& [number, record] : records_) {
        list.push_back({
            {"n", number},
            {"method", record.method},
            {"path", record.path},
            {"status", record.status ? nlohmann::json(*record.status) : nlohmann::json(nullptr)},
            {"authorization", record.authorization},
            {"device_id", record.device_id},
            {"app", record.app},
        });
    }
    return list;
}

void RequestJournal::clear() {
    std::lock_guard lock(mutex_);
    ++generation_;
    last_number_ = 0;
    records_.clear();
}

}  // namespace quibex::devserver
