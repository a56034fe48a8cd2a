// MinGW's _wopendir resolves the folder into a buffer of MAX_PATH characters, so every
// std::filesystem directory iterator (libstdc++ lists folders through it) fails in a folder
// whose path passes 260 characters: a drop folder deep inside a synced folder, and the backup
// and quarantine folders named after a long file name. These three functions replace the
// runtime's for the whole program. They are linked as an object file of every program (see
// src/CMakeLists.txt), so the linker takes them before it searches the runtime's archive.
#include <dirent.h>
#include <windows.h>

#include <cerrno>
#include <cwchar>
#include <new>
#include <string>

namespace {

struct LongPathDirectory {
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW found{};
    bool found_unread = false;
    _wdirent entry{};
};

// The folder in the \\?\ form, which no system call caps at MAX_PATH whatever the system's
// long-path setting; the form takes only full paths with backslashes.
std::wstring extended_form(const wchar_t* folder) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(folder, static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return folder;
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    if (full.rfind(L"\\\\?\\", 0) == 0)
        return full;
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

int errno_of(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
            return ENOENT;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return EACCES;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        default:
            return EIO;
    }
}

}  // namespace

extern "C" {

_WDIR* __cdecl _wopendir(const wchar_t* folder) {
    if (folder == nullptr || *folder == L'\0') {
        errno = ENOENT;
        return nullptr;
    }
    const std::wstring path = extended_form(folder);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        errno = errno_of(GetLastError());
        return nullptr;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        errno = ENOTDIR;
        return nullptr;
    }
    auto* directory = new (std::nothrow) LongPathDirectory;
    if (directory == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    const std::wstring pattern = path + (path.back() == L'\\' ? L"*" : L"\\*");
    directory->find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &directory->found,
                                       FindExSearchNameMatch, nullptr, 0);
    if (directory->find == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A folder without entries at all (a drive's root can be one) lists nothing.
        if (error != ERROR_FILE_NOT_FOUND) {
            delete directory;
            errno = errno_of(error);
            return nullptr;
        }
    } else {
        directory->found_unread = true;
    }
    return reinterpret_cast<_WDIR*>(directory);
}

_wdirent* __cdecl _wreaddir(_WDIR* handle) {
    auto* directory = reinterpret_cast<LongPathDirectory*>(handle);
    if (directory == nullptr) {
        errno = EBADF;
        return nullptr;
    }
    if (!directory->found_unread) {
        if (directory->find == INVALID_HANDLE_VALUE)
            return nullptr;
        if (!FindNextFileW(directory->find, &directory->found)) {
            const DWORD error = GetLastError();
            // The end of the listing leaves errno alone: that is how the caller tells it apart.
            if (error != ERROR_NO_MORE_FILES)
                errno = errno_of(error);
            return nullptr;
        }
    }
    directory->found_unread = false;
    _wdirent& entry = directory->entry;
    const std::size_t length = std::wcslen(directory->found.cFileName);
    const std::size_t room = sizeof entry.d_name / sizeof entry.d_name[0] - 1;
    const std::size_t kept = length < room ? length : room;
    std::wmemcpy(entry.d_name, directory->found.cFileName, kept);
    entry.d_name[kept] = L'\0';
    entry.d_namlen = static_cast<unsigned short>(kept);
    entry.d_reclen = sizeof entry;
    entry.d_ino = 0;
    return &entry;
}

int __cdecl _wclosedir(_WDIR* handle) {
    auto* directory = reinterpret_cast<LongPathDirectory*>(handle);
    if (directory == nullptr) {
        errno = EBADF;
        return -1;
    }
    if (directory->find != INVALID_HANDLE_VALUE)
        FindClose(directory->find);
    delete directory;
    return 0;
}

}  // extern "C"
