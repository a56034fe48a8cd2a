// The composition root: the one place that picks this build's toolkit and hands the program
// its parts. Everything below receives what it uses.
#include <string>
#include <vector>

#include "app/process_start.h"
#include "common/path_text.h"
#include "gui/make_toolkit.h"
#include "platform/parent_console.h"

namespace {

int run(std::vector<std::string> args) {
    quibex::ProgramParts parts;
    parts.toolkit = quibex::gui::make_toolkit();
    return quibex::run_process(args, parts);
}

}  // namespace

#ifdef _WIN32
#include <filesystem>

// -municode: the command line arrives as UTF-16 and is handed on as UTF-8.
int wmain(int argc, wchar_t** argv) {
    quibex::platform::use_parent_console();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(quibex::path_utf8(std::filesystem::path(argv[i])));
    return run(std::move(args));
}
#else
int main(int argc, char** argv) {
    quibex::platform::use_parent_console();
    return run(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
