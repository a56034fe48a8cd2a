#pragma once

#include <string>
#include <vector>

namespace quibex {

// The command line of this process (without the program name), recorded by main so that
// components such as the configuration store can see switches like --dev.
void set_process_args(std::vector<std::string> args);
std::vector<std::string> process_args();

}  // namespace quibex
