/*
 * Gives the command-line modes their configuration store with logging, and a flag that tells them
 * of an interrupt.
 */
#include "app/mode_support.h"

#include <csignal>

#include "logging/init_logging.h"

namespace quibex {

namespace {
// Atomic because the signal handler writes it while ordinary code reads it. Nothing here sets it
// back to false.
std::atomic<bool> g_interrupted{false};

extern "C" void on_interrupt(int) {
    g_interrupted = true;
}
}  // namespace

std::shared_ptr<ConfigStore> open_mode_store(const CommandLine& cl) {
    ConfigOptions options;
    options.config_file = cl.config_file;
    auto store = std::make_shared<ConfigStore>(options);
    // The log folder comes from the store, so the store has to be opened first.
    init_logging(store->log_dir());
    return store;
}

const std::atomic<bool>& interrupt_flag() {
    return g_interrupted;
}

void install_interrupt_handlers() {
    std::signal(SIGINT, on_interrupt);
    std::signal(SIGTERM, on_interrupt);
}

}  // namespace quibex
