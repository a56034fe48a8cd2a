// A small program that Windows tests start as "some other process", since Windows has no
// "sleep" or "true" to start:
//   quibex-test-child sleep <seconds>        runs until the time is up or it is killed
//   quibex-test-child exit <code>            ends at once with that status
//   quibex-test-child echo-args <args...>    writes each argument on a line of its own (UTF-8)
//   quibex-test-child write-args <file> <args...>  the same into a file (for children that
//                                            inherit no output handle)
//   quibex-test-child print-env <name>       writes the variable's value; status 1 when unset
//   quibex-test-child spawn-sleeper <seconds> starts "sleep <seconds>" with its own output
//                                            handles inherited, then sleeps as long itself
//   quibex-test-child window <seconds>       shows a window titled "quibex-test-child" that
//                                            long (a window child of the tray)
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/process_info.h"
#include "platform/windows/command_line_quoting.h"
#include "platform/windows/wide_text.h"

namespace {

void write_line(const std::wstring& text) {
    const std::string line = quibex::platform::narrow(text) + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()),
              &written, nullptr);
}

int spawn_sleeper(const std::wstring& seconds) {
    const std::wstring self = quibex::platform::executable_path().wstring();
    std::wstring line = quibex::platform::command_line(self, {L"sleep", seconds});
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(self.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &started)) {
        return 2;
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    Sleep(static_cast<DWORD>(std::wcstoul(seconds.c_str(), nullptr, 10) * 1000));
    return 0;
}

int show_window(const std::wstring& seconds) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"QuibexTestChild";
    RegisterClassW(&window_class);
    CreateWindowExW(0, window_class.lpszClassName, L"quibex-test-child",
                    WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr,
                    window_class.hInstance, nullptr);
    const DWORD end = GetTickCount() + std::wcstoul(seconds.c_str(), nullptr, 10) * 1000;
    while (GetTickCount() < end) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        Sleep(10);
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    const std::wstring value = argc > 2 ? argv[2] : L"";
    if (mode == L"sleep") {
        Sleep(static_cast<DWORD>(std::wcstoul(value.c_str(), nullptr, 10) * 1000));
        return 0;
    }
    if (mode == L"exit")
        return static_cast<int>(std::wcstol(value.c_str(), nullptr, 10));
    if (mode == L"echo-args") {
        for (int i = 2; i < argc; ++i)
            write_line(argv[i]);
        return 0;
    }
    if (mode == L"write-args") {
        std::string lines;
        for (int i = 3; i < argc; ++i)
            lines += quibex::platform::narrow(argv[i]) + "\n";
        FILE* file = _wfopen(value.c_str(), L"wb");
        if (file == nullptr)
            return 2;
        std::fwrite(lines.data(), 1, lines.size(), file);
        std::fclose(file);
        return 0;
    }
    if (mode == L"print-env") {
        const wchar_t* found = _wgetenv(value.c_str());
        if (found == nullptr)
            return 1;
        write_line(found);
        return 0;
    }
    if (mode == L"spawn-sleeper")
        return spawn_sleeper(value);
    if (mode == L"window")
        return show_window(value);
    std::fputs(
        "usage: quibex-test-child sleep|exit|echo-args|write-args|print-env|spawn-sleeper|window "
        "...\n",
        stderr);
    return 64;
}
