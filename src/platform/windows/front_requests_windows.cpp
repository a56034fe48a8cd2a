#include "platform/front_requests.h"

namespace quibex::platform {

// The tray raises its window children itself (ChildProcess::bring_to_front).
void watch_front_requests(std::function<void()>) {}

}  // namespace quibex::platform
