#pragma once

#include <iostream>
#include <string>
#include <vector>

#include "ui/toolkit.h"
#include "update/create_update_client.h"

namespace quibex {

// What the composition root builds once and the modes share: the windowing toolkit of this
// build and how the update client is made.
struct ProgramParts {
    Toolkit toolkit;
    UpdateClientFactory create_update_client;  // empty: the client of this platform
};

// The decision taken at process start: runs the mode the command line asks for and returns
// the process's exit status.
int run_process(const std::vector<std::string>& args, const ProgramParts& parts,
                std::ostream& out = std::cout, std::ostream& err = std::cerr);

// The tray application's entry: the single-instance guard around the application object.
int tray_main(const std::vector<std::string>& args, const ProgramParts& parts, std::ostream& out);

}  // namespace quibex
