/*
 * Turns start at logon on and off through one value under the current user's Run key, and reports
 * whether it is set. Each function opens the key with just the access it needs, closes it before
 * judging the outcome, and turns registry errors into a logged message and false. A key or value
 * that does not exist is an ordinary "not enabled" state, not an error.
 */
#include "platform/windows/autostart.h"
#include "common/path_text.h"

#include <windows.h>

#include <string>

#include "logging/log.h"
#include "platform/runtime_layout.h"

namespace quibex::autostart {

namespace {

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kValueName = L"Vorsel Quibex";

std::string narrow(const std::wstring& text) {
    return path_utf8(std::filesystem::path(text));
}

// Registry functions return their error code directly instead of through GetLastError, so the code
// is passed in.
std::string error_text(LONG code) {
    return std::system_category().message(static_cast<int>(code));
}

// The quotes keep a path with blanks, such as one below "Program Files", together as one program
// name in the command.
std::wstring quoted(const std::filesystem::path& path) {
    return L"\"" + path.wstring() + L"\"";
}

}  // namespace

bool is_enabled() {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, &key);
    if (rc == ERROR_FILE_NOT_FOUND)
        return false;
    if (rc != ERROR_SUCCESS) {
        log::debug("Failed to check autostart status: {}", error_text(rc));
        return false;
    }
    DWORD type = 0;
    DWORD size = 0;
    // With no data buffer the call reports only type and size, which is all the test needs; the
    // stored command is not compared with the current executable.
    rc = RegQueryValueExW(key, kValueName, nullptr, &type, nullptr, &size);
    RegCloseKey(key);
    if (rc == ERROR_FILE_NOT_FOUND)
        return false;
    if (rc != ERROR_SUCCESS) {
        log::debug("Failed to check autostart status: {}", error_text(rc));
        return false;
    }
    // The size includes the terminating null of a REG_SZ.
    return size > sizeof(wchar_t);
}

bool install_autostart(const std::optional<std::filesystem::path>& executable) {
    std::wstring command;
    if (executable) {
        command = quoted(*executable);
    } else {
        const auto& layout = runtime_layout();
        // An installed program is started directly; a development build the same way, since
        // the build-tree executable finds the source tree by itself.
        command = quoted(layout.executable);
    }
    HKEY key = nullptr;
    // Opens the key when it exists and creates it otherwise, so a profile without a Run key works
    // too.
    LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr);
    if (rc == ERROR_SUCCESS) {
        // The size is in bytes and counts the terminating null: a command of 10 characters is
        // stored as (10 + 1) * 2 = 22 bytes.
        rc = RegSetValueExW(key, kValueName, 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(command.c_str()),
                            static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    if (rc != ERROR_SUCCESS) {
        log::error("Failed to install autostart: {}", error_text(rc));
        return false;
    }
    log::info("Added autostart registry entry: {}", narrow(command));
    return true;
}

bool remove_autostart() {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key);
    // No key means there is no entry to remove, so the wanted state is already reached. The same
    // holds for a missing value below, which makes repeated removal succeed.
    if (rc == ERROR_FILE_NOT_FOUND)
        return true;
    if (rc != ERROR_SUCCESS) {
        log::error("Failed to remove autostart: {}", error_text(rc));
        return false;
    }
    rc = RegDeleteValueW(key, kValueName);
    RegCloseKey(key);
    if (rc == ERROR_FILE_NOT_FOUND)
        return true;
    if (rc != ERROR_SUCCESS) {
        log::error("Failed to remove autostart: {}", error_text(rc));
        return false;
    }
    log::info("Removed autostart registry entry");
    return true;
}

}  // namespace quibex::autostart
