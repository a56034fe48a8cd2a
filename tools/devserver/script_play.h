#pragma once

#include <optional>

#include "exchange.h"
#include "script_entry.h"
#include "stop_signal.h"

namespace quibex::devserver {

// Gives the answer an entry scripts (its status, its body or a {"message"} naming the status).
void answer_scripted(Exchange& ex, const ScriptEntry& entry);

// Plays a script entry around an endpoint's own work:
//   stall -> (reset | scripted answer | the endpoint's work) -> delay -> answer.
// Without an entry every step is a no-op.
class ScriptPlay {
  public:
    ScriptPlay(std::optional<ScriptEntry> entry, StopSignal& stop);

    // Stalls, then drops the connection or gives the scripted answer when the entry says so.
    // True when the exchange is finished and the endpoint must not do its own work.
    bool before_work(Exchange& ex);
    // Waits the entry's delay; call right before the endpoint's own answer goes out.
    void before_answer();

    const std::optional<ScriptEntry>& entry() const { return entry_; }

  private:
    std::optional<ScriptEntry> entry_;
    StopSignal& stop_;
};

}  // namespace quibex::devserver
