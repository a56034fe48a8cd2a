#pragma once

#include <atomic>
#include <memory>

#include "app/command_line.h"
#include "config/config_store.h"

namespace quibex {

// The store of a command-line mode: the default layers, or those beside the --config file;
// logging is started beside its user file.
std::shared_ptr<ConfigStore> open_mode_store(const CommandLine& cl);

// Set by SIGINT and SIGTERM once install_interrupt_handlers has run.
const std::atomic<bool>& interrupt_flag();
void install_interrupt_handlers();

}  // namespace quibex
