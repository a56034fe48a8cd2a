/*
 * Holds the program's entry points, one for Windows and one for other platforms. Both set up the
 * console, collect the arguments without the program name, register the GUI and return the status
 * of run_process().
 */
#include <string>
#include <vector>

#include "app/process_start.h"
#include "common/path_text.h"
#include "gui/register_gui.h"
#include "platform/parent_console.h"

#ifdef _WIN32
#include <filesystem>

// -municode: the command line arrives as UTF-16 and is handed on as UTF-8.
int wmain(int argc, wchar_t** argv) {
    quibex::platform::use_parent_console();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(quibex::path_utf8(std::filesystem::path(argv[i])));
    quibex::register_gui();
    return quibex::run_process(args);
}
#else
int main(int argc, char** argv) {
    quibex::platform::use_parent_console();
    std::vector<std::string> args(argv + 1, argv + argc);
    quibex::register_gui();
    return quibex::run_process(args);
}
#endif
