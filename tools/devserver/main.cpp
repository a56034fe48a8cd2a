/*
 * Parses the command line and runs the server; a bad command line prints the usage to standard
 * error and exits with 2, while a help request exits with 0.
 */
#include <iostream>
#include <stdexcept>

#include "command_line.h"
#include "server_runner.h"

int main(int argc, char** argv) {
    using namespace quibex::devserver;
    CommandLine line;
    try {
        line = parse_command_line(argc, argv);
    } catch (const std::invalid_argument& error) {
        std::cerr << "quibex-devserver: " << error.what() << "\n" << usage();
        return 2;
    }
    if (line.help) {
        std::cout << usage();
        return 0;
    }
    return run_server(line);
}
