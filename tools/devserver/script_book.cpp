/*
 * Holds one first-in, first-out queue per endpoint, with a single mutex around every access, so
 * two simultaneous requests cannot take the same entry.
 */
#include "script_book.h"

namespace quibex::devserver {

std::size_t ScriptBook::append(Endpoint endpoint, std::vector<ScriptEntry> entries) {
    std::lock_guard lock(mutex_);
    auto& queue = queues_[endpoint];
    for (auto& entry : entries)
        queue.push_back(std::move(entry));
    return queue.size();
}

std::optional<ScriptEntry> ScriptBook::next(Endpoint endpoint) {
    std::lock_guard lock(mutex_);
    // Indexing creates an empty queue for an endpoint never scripted, so both cases end in
    // nullopt.
    auto& queue = queues_[endpoint];
    if (queue.empty())
        return std::nullopt;
    auto entry = std::move(queue.front());
    queue.pop_front();
    return entry;
}

void ScriptBook::clear() {
    std::lock_guard lock(mutex_);
    queues_.clear();
}

}  // namespace quibex::devserver
