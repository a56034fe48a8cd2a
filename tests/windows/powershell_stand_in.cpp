// Stands in for Windows PowerShell in the signature-check tests. The tests copy it to
// %SystemRoot%\System32\WindowsPowerShell\v1.0\powershell.exe, where verify_installer looks.
// It never runs a script. What it does comes from variables that the test sets in its own
// environment, which the check passes on:
//   QUIBEX_STAND_IN_RECORD     file that receives {"arguments": [...], "installer": <the
//                              QUIBEX_VERIFY_INSTALLER value or null>} as JSON
//   QUIBEX_STAND_IN_SLEEP_MS   wait this long first
//   QUIBEX_STAND_IN_STDOUT     write this to standard output (UTF-8)
//   QUIBEX_STAND_IN_STDOUT_FILE  or the content of this file, read at every run, so that a
//                              test can change the answer while the program under test runs
//   QUIBEX_STAND_IN_STDERR     write this to standard error
//   QUIBEX_STAND_IN_EXIT       end with this status (default 0)
#include <windows.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/windows/wide_text.h"

namespace {

std::optional<std::wstring> variable(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::wstring(value);
}

void write_all(DWORD which, const std::string& text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(which), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    using quibex::platform::narrow;
    if (const auto record = variable(L"QUIBEX_STAND_IN_RECORD")) {
        nlohmann::json out;
        out["arguments"] = nlohmann::json::array();
        for (int i = 1; i < argc; ++i)
            out["arguments"].push_back(narrow(argv[i]));
        const auto installer = variable(L"QUIBEX_VERIFY_INSTALLER");
        out["installer"] = installer ? nlohmann::json(narrow(*installer)) : nlohmann::json();
        std::ofstream(std::filesystem::path(*record), std::ios::binary) << out.dump();
    }
    if (const auto sleep = variable(L"QUIBEX_STAND_IN_SLEEP_MS"))
        Sleep(static_cast<DWORD>(std::wcstoul(sleep->c_str(), nullptr, 10)));
    if (const auto text = variable(L"QUIBEX_STAND_IN_STDOUT")) {
        write_all(STD_OUTPUT_HANDLE, narrow(*text));
    } else if (const auto file = variable(L"QUIBEX_STAND_IN_STDOUT_FILE")) {
        std::ifstream in(std::filesystem::path(*file), std::ios::binary);
        const std::string answer((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
        write_all(STD_OUTPUT_HANDLE, answer);
    }
    if (const auto text = variable(L"QUIBEX_STAND_IN_STDERR"))
        write_all(STD_ERROR_HANDLE, narrow(*text));
    const auto status = variable(L"QUIBEX_STAND_IN_EXIT");
    return status ? static_cast<int>(std::wcstol(status->c_str(), nullptr, 10)) : 0;
}
