#include "platform/windows/windows_platform_manager.h"
#include "common/path_text.h"
#include "platform/base_path_note.h"

#include <windows.h>

#include <stdexcept>
#include <system_error>

#include "common/strings.h"
#include "logging/log.h"
#include "platform/desktop_language.h"
#include "platform/home_folder.h"
#include "platform/process_info.h"
#include "platform/windows/autostart.h"

namespace quibex {

namespace fs = std::filesystem;

namespace {

fs::path local_app_data_root() {
    const wchar_t* value = _wgetenv(L"LOCALAPPDATA");
    if (value == nullptr || *value == L'\0') {
        throw std::runtime_error("LOCALAPPDATA environment variable not set");
    }
    fs::path root(value);
    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec)
        log::debug("Temp root creation failed: {}", ec.message());
    return root;
}

fs::path home_folder() {
    fs::path home = platform::home_folder();
    return home.empty() ? fs::path(L"C:\\") : home;
}

}  // namespace

fs::path WindowsPlatformManager::get_config_dir() const {
    return local_app_data_root();
}

fs::path WindowsPlatformManager::get_default_upload_root() const {
    const fs::path preferred("C:/Vorsel");
    std::error_code ec;
    if (fs::exists(preferred, ec))
        return preferred;
    fs::path fallback = home_folder() / "Documents" / "Vorsel";
    fs::create_directories(fallback, ec);
    return fallback;
}

fs::path WindowsPlatformManager::resolve_upload_path(
    const std::optional<std::string>& configured) const {
    if (configured && !trim(*configured).empty()) {
        platform::note_base_path(true, *configured);
        return utf8_path(trim(*configured));
    }
    fs::path root = get_default_upload_root();
    platform::note_base_path(false, path_utf8(root));
    return root;
}

fs::path WindowsPlatformManager::get_user_config_dir(bool packaged,
                                                     const std::string& app_name) const {
    fs::path root = local_app_data_root();
    fs::path dir =
        packaged ? root / "Programs" / utf8_path(trim(app_name)) : root / utf8_path(trim(app_name));
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        log::debug("User config dir creation failed: {}", ec.message());
    return dir;
}

bool WindowsPlatformManager::is_file_locked(const fs::path& path) const {
    // Append-open sharing read and write: a program that holds the file without write sharing
    // makes this fail with a sharing violation. OPEN_EXISTING: a file renamed or deleted since it
    // was listed must not come back as an empty one.
    HANDLE h =
        CreateFileW(path.wstring().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    if (GetLastError() != ERROR_ACCESS_DENIED)
        return true;
    // A read-only file (the attribute, or no write right) refuses the append-open whoever holds
    // it. Reading while sharing only reading still fails while a writer has it open; any other
    // refusal leaves the verdict to the caller's read test, which names the file.
    h = CreateFileW(path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    const DWORD error = GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

fs::path WindowsPlatformManager::get_executable_path() const {
    return platform::executable_path();
}

bool WindowsPlatformManager::setup_autostart(bool enable, const std::vector<std::string>&) {
    // The same value the setup program writes: the running program's path in quotes.
    return enable ? autostart::install_autostart() : autostart::remove_autostart();
}

bool WindowsPlatformManager::is_autostart_enabled() const {
    return autostart::is_enabled();
}

std::string WindowsPlatformManager::desktop_language() const {
    return language_of_langid(GetUserDefaultUILanguage());
}

}  // namespace quibex
