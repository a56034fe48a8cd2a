#pragma once

#include <iostream>
#include <string>
#include <vector>

namespace quibex {

// The decision taken at process start: runs the mode the command line asks for and returns
// the process's exit status.
int run_process(const std::vector<std::string>& args, std::ostream& out = std::cout,
                std::ostream& err = std::cerr);

// The tray application's entry: the single-instance guard around the application object.
int tray_main(const std::vector<std::string>& args, std::ostream& out);

}  // namespace quibex
