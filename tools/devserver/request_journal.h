#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace quibex::devserver {

// What a test may learn about one request to the service API. The bearer token itself is
// never kept: only whether one was sent.
struct RequestRecord {
    std::string method;
    std::string path;
    bool authorization = false;
    std::string device_id;
    std::string app;
    std::optional<int> status;  // none while in progress; 0 when dropped without an answer
};

class RequestJournal {
  public:
    struct Ticket {
        std::uint64_t generation;
        int number;
    };

    // Numbers the request (from 1 after each clear) and records it as in progress.
    Ticket begin(RequestRecord record);
    void finish(const Ticket& ticket, int status);
    // All records in arrival order.
    nlohmann::json to_json() const;
    void clear();

  private:
    mutable std::mutex mutex_;
    // A request still running across a clear must not reappear in the new list.
    std::uint64_t generation_ = 0;
    int last_number_ = 0;
    std::map<int, RequestRecord> records_;
};

}  // namespace quibex::devserver
