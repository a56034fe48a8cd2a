/*
 * Creates a folder with a random name and an access list that names only the current user. The
 * user's SID is read from the process token and put into an access list in text form, which
 * Windows turns into a security descriptor. That descriptor is passed to CreateDirectoryW, so the
 * folder never exists with wider access. A name that is taken leads to another try with a new
 * suffix; other failures throw.
 */
#include <windows.h>

#include <sddl.h>

#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/windows/last_error.h"
#include "update/private_temp_dir.h"
#include "update/random_suffix.h"

namespace quibex {

namespace fs = std::filesystem;
using platform::throw_last_error;

namespace {

// Both conversion functions below return memory that has to be freed with LocalFree.
struct LocalDeleter {
    void operator()(void* memory) const { LocalFree(memory); }
};

// "D:P(A;OICI;FA;;;<user>)": a protected access list that grants the current user full
// control of the folder and everything created in it, and nobody else anything.
std::wstring owner_only_descriptor(const fs::path& parent) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        throw_last_error("cannot read the process token", parent);
    DWORD size = 0;
    // Called with no buffer, this fails and only reports the size that the second call needs.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    const BOOL ok = GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    CloseHandle(token);
    if (!ok)
        throw_last_error("cannot read the process token", parent);
    LPWSTR sid_text = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid,
                                &sid_text)) {
        throw_last_error("cannot read the user's identity", parent);
    }
    std::unique_ptr<void, LocalDeleter> owned(sid_text);
    return L"D:P(A;OICI;FA;;;" + std::wstring(sid_text) + L")";
}

}  // namespace

fs::path create_private_temp_dir(const fs::path& parent, std::string_view prefix) {
    const std::wstring sddl = owner_only_descriptor(parent);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
        throw_last_error("cannot build a private access list", parent);
    }
    std::unique_ptr<void, LocalDeleter> owned(descriptor);
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
    // Only a taken name leads to another attempt. After 100 of them the function gives up with
    // file_exists instead of looping for ever.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = parent / (std::string(prefix) + random_suffix());
        // CreateDirectoryW fails on an existing name, so a prepared folder is never used.
        if (CreateDirectoryW(candidate.wstring().c_str(), &attributes))
            return candidate;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            throw_last_error("cannot create a private folder", candidate);
    }
    throw fs::filesystem_error("cannot create a private folder", parent,
                               std::make_error_code(std::errc::file_exists));
}

}  // namespace quibex
