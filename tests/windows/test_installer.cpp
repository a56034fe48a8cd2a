// Stands in for the setup program in the update tests: records that it ran and ends. The
// record (JSON: {"program": <own path>, "arguments": [...]}) goes to the file named by
// QUIBEX_TEST_INSTALLER_RECORD, else to "<own path>.ran" beside it.
#include <windows.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/windows/wide_text.h"

int wmain(int argc, wchar_t** argv) {
    using quibex::platform::narrow;
    wchar_t own[MAX_PATH * 4] = {};
    GetModuleFileNameW(nullptr, own, static_cast<DWORD>(std::size(own)));
    nlohmann::json record;
    record["program"] = narrow(own);
    record["arguments"] = nlohmann::json::array();
    for (int i = 1; i < argc; ++i)
        record["arguments"].push_back(narrow(argv[i]));
    const wchar_t* target = _wgetenv(L"QUIBEX_TEST_INSTALLER_RECORD");
    const std::wstring path =
        target != nullptr ? std::wstring(target) : std::wstring(own) + L".ran";
    std::ofstream(std::filesystem::path(path), std::ios::binary) << record.dump();
    return 0;
}
