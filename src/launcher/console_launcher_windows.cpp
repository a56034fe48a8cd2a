// VorselQuibex.com, the console face of the windowed VorselQuibex.exe beside it.
//
// A windowed program gives the terminal back at once: cmd neither waits for it nor reports its
// exit status, so `VorselQuibex --upload-now` would print its lines over the next prompt. cmd
// prefers a .com to an .exe of the same name, so typing the program's name without an
// extension runs this console program instead. It starts the .exe with the same arguments and
// the same standard streams, waits for it and ends with its status. Double-clicking the .exe or
// starting it with the session never comes here, so no console window appears there.
#include <windows.h>

#include <string>

#include "platform/windows/command_line_quoting.h"

namespace {

// Ctrl-C and Ctrl-Break reach every process on the console. The program decides what they
// mean (it signs the session out first); this one waits for it to finish, so it must outlive
// the key press.
BOOL WINAPI wait_for_program(DWORD event) {
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

std::wstring own_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// Only a handle that the child can inherit reaches it through STARTF_USESTDHANDLES.
HANDLE inheritable(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return handle;
}

void report(const wchar_t* what, const std::wstring& program) {
    const std::wstring text = std::wstring(what) + L": " + program + L" (error " +
                              std::to_wstring(GetLastError()) + L")\r\n";
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    if (GetFileType(err) == FILE_TYPE_CHAR) {
        WriteConsoleW(err, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                        nullptr, nullptr);
    WriteFile(err, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

}  // namespace

int wmain() {
    std::wstring program = own_path();
    const std::size_t dot = program.find_last_of(L'.');
    const std::size_t slash = program.find_last_of(L"\\/");
    if (program.empty() || dot == std::wstring::npos ||
        (slash != std::wstring::npos && dot < slash)) {
        report(L"Cannot find the program beside this launcher", program);
        return 2;
    }
    program.replace(dot, std::wstring::npos, L".exe");

    std::wstring line = quibex::platform::quote_argument(program) +
                        std::wstring(quibex::platform::arguments_after_program(GetCommandLineW()));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritable(STD_INPUT_HANDLE);
    startup.hStdOutput = inheritable(STD_OUTPUT_HANDLE);
    startup.hStdError = inheritable(STD_ERROR_HANDLE);
    SetConsoleCtrlHandler(wait_for_program, TRUE);

    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        report(L"Cannot start", program);
        return 2;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 2;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}
