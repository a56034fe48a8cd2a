/*
 * Holds the command line in one mutex-guarded list for the whole process.
 */
#include "common/process_args.h"

#include <mutex>

namespace quibex {

namespace {
std::mutex g_mutex;
std::vector<std::string> g_args;
}  // namespace

void set_process_args(std::vector<std::string> args) {
    std::lock_guard lock(g_mutex);
    g_args = std::move(args);
}

std::vector<std::string> process_args() {
    std::lock_guard lock(g_mutex);
    // The copy is made under the lock, so a later set_process_args cannot change what the caller
    // holds.
    return g_args;
}

}  // namespace quibex
