#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <stdexcept>
#include <system_error>

#include "platform/open_folder.h"

namespace quibex::platform {

void open_folder(const std::filesystem::path& folder) {
    // The shell may hand the folder to an extension that needs COM on this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::wstring target = folder.wstring();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // NOASYNC: the call returns only once the shell has done its part, even on a thread that
    // ends soon after. FLAG_NO_UI: a failure is reported to the caller, not in a message box.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = target.c_str();
    info.nShow = SW_SHOWNORMAL;
    const BOOL opened = ShellExecuteExW(&info);
    const DWORD error = opened ? 0 : GetLastError();
    if (SUCCEEDED(com))
        CoUninitialize();
    if (!opened)
        throw std::runtime_error(std::system_category().message(static_cast<int>(error)));
}

}  // namespace quibex::platform
