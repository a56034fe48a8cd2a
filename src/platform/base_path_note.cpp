/*
 * Keeps the last logged line in a mutex-guarded static and drops a repeat; a root going A, B, A is
 * logged three times.
 */
#include "platform/base_path_note.h"

#include <mutex>

#include "logging/log.h"

namespace quibex::platform {

void note_base_path(bool configured, const std::string& shown) {
    static std::mutex mutex;
    static std::string last;
    const std::string line =
        (configured ? "Using configured base_path: " : "Using default base_path: ") + shown;
    std::lock_guard lock(mutex);
    if (line == last)
        return;
    last = line;
    log::info("{}", line);
}

}  // namespace quibex::platform
