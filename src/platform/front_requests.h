#pragma once

#include <functional>

namespace quibex::platform {

// A window child answers the tray's ChildProcess::bring_to_front with this: on Linux the tray
// sends SIGUSR1, and `raise` is called for it on a thread of its own (never inside the signal
// handler). Call it before the window shows: until then SIGUSR1 would end the process. On
// Windows the tray raises the window itself and this does nothing.
void watch_front_requests(std::function<void()> raise);

}  // namespace quibex::platform
