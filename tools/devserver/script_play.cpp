#include "script_play.h"

#include "connection_reset.h"

namespace quibex::devserver {

void answer_scripted(Exchange& ex, const ScriptEntry& entry) {
    const int status = entry.answer_status();
    if (entry.body) {
        ex.res.status = status;
        ex.res.set_content(*entry.body,
                           nlohmann::json::accept(*entry.body) ? "application/json" : "text/plain");
    } else if (status == 204 || status == 304) {
        ex.res.status = status;
    } else {
        reply_message(ex.res, status, "scripted status " + std::to_string(status));
    }
    if (entry.location)
        ex.res.set_header("Location", *entry.location);
}

ScriptPlay::ScriptPlay(std::optional<ScriptEntry> entry, StopSignal& stop)
    : entry_(std::move(entry)), stop_(stop) {}

bool ScriptPlay::before_work(Exchange& ex) {
    if (!entry_)
        return false;
    if (entry_->stall.count() > 0 && !stop_.wait_for(entry_->stall)) {
        // Shutting down: the stalled client gets no answer at all.
        reset_connection(ex.req);
        ex.dropped = true;
        return true;
    }

    if (entry_->reset_after_bytes) {
        const auto limit = *entry_->reset_after_bytes;
        std::uint64_t seen = 0;
        if (limit > 0) {
            read_raw_body(ex, [&](const char*, std::size_t size) {
                seen += size;
                return seen < limit;
            });
        }
        reset_connection(ex.req);
        ex.dropped = true;
        return true;
    }

    if (entry_->answers_itself()) {
        // The body is read (and thrown away) first, so a client sending a large upload gets
        // to read the status instead of a broken pipe; nothing of it is stored.
        drain_body(ex);
        before_answer();
        answer_scripted(ex, *entry_);
        return true;
    }
    return false;
}

void ScriptPlay::before_answer() {
    if (entry_ && entry_->delay.count() > 0)
        stop_.wait_for(entry_->delay);
}

}  // namespace quibex::devserver
