#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "endpoint.h"
#include "script_entry.h"

namespace quibex::devserver {

// The scripted answers still waiting, one queue per endpoint; each request takes the oldest.
class ScriptBook {
  public:
    // Appends to what is already queued; returns how many entries now wait for the endpoint.
    std::size_t append(Endpoint endpoint, std::vector<ScriptEntry> entries);
    std::optional<ScriptEntry> next(Endpoint endpoint);
    void clear();

  private:
    std::mutex mutex_;
    std::map<Endpoint, std::deque<ScriptEntry>> queues_;
};

}  // namespace quibex::devserver
