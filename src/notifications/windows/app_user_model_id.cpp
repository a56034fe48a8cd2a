#include "notifications/windows/app_user_model_id.h"

#include <windows.h>

#include <stdexcept>

#include "platform/windows/wide_text.h"

namespace quibex::platform {

namespace {

// shell32's SetCurrentProcessExplicitAppUserModelID (Windows 7 and later), looked up at run
// time: the MinGW headers of some versions do not declare it.
using SetAppUserModelId = HRESULT(WINAPI*)(const wchar_t*);

}  // namespace

void set_app_user_model_id(const std::string& id) {
    HMODULE shell = GetModuleHandleW(L"shell32.dll");
    if (shell == nullptr)
        shell = LoadLibraryW(L"shell32.dll");
    if (shell == nullptr)
        throw std::runtime_error("shell32.dll cannot be loaded");
    const auto set_id = reinterpret_cast<SetAppUserModelId>(
        reinterpret_cast<void*>(GetProcAddress(shell, "SetCurrentProcessExplicitAppUserModelID")));
    if (set_id == nullptr)
        throw std::runtime_error("SetCurrentProcessExplicitAppUserModelID is not available");
    const std::wstring wide = widen(id);
    const HRESULT result = set_id(wide.c_str());
    if (FAILED(result))
        throw std::runtime_error("SetCurrentProcessExplicitAppUserModelID failed (HRESULT " +
                                 std::to_string(static_cast<unsigned long>(result)) + ")");
}

}  // namespace quibex::platform
