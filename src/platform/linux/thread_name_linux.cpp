#include <pthread.h>

#include "platform/thread_name.h"

namespace quibex {

void set_current_thread_name(const std::string& name) {
    // The kernel keeps 15 characters and refuses longer names outright.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

}  // namespace quibex
