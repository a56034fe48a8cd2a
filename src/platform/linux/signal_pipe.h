#pragma once

#include <functional>
#include <initializer_list>

namespace quibex::platform {

// Calls `on_signal` with the signal's number, on a thread of its own, whenever one of `signals`
// arrives: the handler only writes the number into a pipe, the one thing it may safely do.
// Each call starts its own thread; a signal belongs to the call that named it last. False when
// no pipe could be made (the signals then keep their default action).
bool forward_signals_to_thread(std::initializer_list<int> signals,
                               std::function<void(int)> on_signal);

}  // namespace quibex::platform
