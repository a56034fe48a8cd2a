#include "platform/thread_name.h"

namespace quibex {

// Thread descriptions need a newer SDK than the cross compiler's; names are a debugging aid only.
void set_current_thread_name(const std::string&) {}

}  // namespace quibex
