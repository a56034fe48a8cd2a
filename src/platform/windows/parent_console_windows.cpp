#include <windows.h>

#include <cstdio>
#include <iostream>

#include "platform/parent_console.h"

namespace quibex::platform {

namespace {

// A handle the program was given: a pipe, a file or a console. A windowed program started from
// a terminal without redirection has none.
bool has_stream(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void use_parent_console() {
    const bool has_out = has_stream(STD_OUTPUT_HANDLE);
    const bool has_err = has_stream(STD_ERROR_HANDLE);
    // Attached even when both streams are given (the console launcher hands over its own): only
    // a process on the console gets Ctrl-C and the console's close, so that the program can sign
    // out first as it does on a terminal elsewhere. Fails when the parent has no console
    // (Explorer, the Run key, a service): nothing to do then.
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!has_out && std::freopen("CONOUT$", "w", stdout) != nullptr)
        std::cout.clear();
    if (!has_err && std::freopen("CONOUT$", "w", stderr) != nullptr)
        std::cerr.clear();
}

}  // namespace quibex::platform
