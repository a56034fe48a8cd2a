#include "platform/parent_watch.h"

namespace quibex::platform {

// Nothing to do here: the tray puts its windows into a job that the system closes, and so
// empties, when the tray's process ends however it ends (windows_process_control.cpp).
void end_with_parent() {}

}  // namespace quibex::platform
