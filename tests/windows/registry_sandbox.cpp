/*
 * Gives a test its own HKEY_CURRENT_USER by mapping that root, for the whole process, to a new
 * randomly numbered key. The setters and readers go through the mapped root too, so they reach the
 * same keys as the code under test. The constructor creates the key before mapping it, and the
 * destructor removes the mapping before deleting the key. Since the mapping is process-wide, two
 * sandboxes in one process must not overlap: the first to end would remove the mapping for both.
 */
#include "registry_sandbox.h"

#include <random>
#include <stdexcept>
#include <vector>

namespace quibex::test {

namespace {
// Registry functions return their error code instead of setting the last error, so callers pass it
// in.
[[noreturn]] void fail(const char* what, LONG code) {
    throw std::runtime_error(std::string(what) + " failed with " + std::to_string(code));
}
}  // namespace

RegistrySandbox::RegistrySandbox() {
    std::random_device rd;
    path_ = L"Software\\Vorsel Quibex Tests\\" + std::to_wstring(rd());
    // Not volatile: the code under test creates stable keys, which a volatile parent refuses.
    const LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                    nullptr, &root_, nullptr);
    if (rc != ERROR_SUCCESS)
        fail("RegCreateKeyExW", rc);
    const LONG over = RegOverridePredefKey(HKEY_CURRENT_USER, root_);
    if (over != ERROR_SUCCESS) {
        // A constructor that throws gets no destructor call, so the handle is closed here.
        RegCloseKey(root_);
        fail("RegOverridePredefKey", over);
    }
}

RegistrySandbox::~RegistrySandbox() {
    // The mapping has to go first: path_ is relative to the real root, and under the mapping the
    // deletion would look for it inside the sandbox.
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(root_);
    RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    // Fails while another test's sandbox lives beside this one; the last one removes it.
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Vorsel Quibex Tests");
}

namespace {
// Creates the key when needed and writes one value of the given type.
void set_value(const std::wstring& key, const std::wstring& name, DWORD type, const void* data,
               std::size_t size) {
    HKEY handle = nullptr;
    LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &handle, nullptr);
    if (rc != ERROR_SUCCESS)
        fail("RegCreateKeyExW", rc);
    rc = RegSetValueExW(handle, name.c_str(), 0, type, static_cast<const BYTE*>(data),
                        static_cast<DWORD>(size));
    // Closed before the result is checked, so that a throw does not leak the handle.
    RegCloseKey(handle);
    if (rc != ERROR_SUCCESS)
        fail("RegSetValueExW", rc);
}
}  // namespace

void RegistrySandbox::set_string(const std::wstring& key, const std::wstring& name,
                                 const std::wstring& value) {
    // REG_SZ sizes are bytes including the terminator: "HH:mm" is (5 + 1) * 2 = 12.
    set_value(key, name, REG_SZ, value.c_str(), (value.size() + 1) * sizeof(wchar_t));
}

void RegistrySandbox::set_binary(const std::wstring& key, const std::wstring& name,
                                 const std::string& bytes) {
    set_value(key, name, REG_BINARY, bytes.data(), bytes.size());
}

std::wstring RegistrySandbox::get_string(const std::wstring& key, const std::wstring& name) const {
    DWORD size = 0;
    // The first call only asks for the size in bytes. A value of another type fails the filter and
    // reads as empty.
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                     &size) != ERROR_SUCCESS) {
        return {};
    }
    // One element more than needed, so the text is terminated in any case: 12 bytes give 7
    // elements.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr,
                     buffer.data(), &size) != ERROR_SUCCESS) {
        return {};
    }
    return std::wstring(buffer.data());
}

bool RegistrySandbox::has_value(const std::wstring& key, const std::wstring& name) const {
    return RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_ANY, nullptr, nullptr,
                        nullptr) == ERROR_SUCCESS;
}

}  // namespace quibex::test
