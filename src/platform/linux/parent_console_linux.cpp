#include "platform/parent_console.h"

namespace quibex::platform {

// A Linux program always has the streams of whoever started it.
void use_parent_console() {}

}  // namespace quibex::platform
