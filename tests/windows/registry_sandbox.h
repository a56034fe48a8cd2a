#pragma once

#include <windows.h>

#include <string>

namespace quibex::test {

// Redirects HKEY_CURRENT_USER of this process to a fresh, empty key for the life of the
// object, so that tests of the Run key or the clock format never touch the user's settings.
// The key is deleted afterwards.
class RegistrySandbox {
  public:
    RegistrySandbox();
    ~RegistrySandbox();
    RegistrySandbox(const RegistrySandbox&) = delete;
    RegistrySandbox& operator=(const RegistrySandbox&) = delete;

    // Writes a REG_SZ value below the redirected HKEY_CURRENT_USER.
    void set_string(const std::wstring& key, const std::wstring& name, const std::wstring& value);
    void set_binary(const std::wstring& key, const std::wstring& name, const std::string& bytes);
    // Reads a REG_SZ value; empty when it is missing.
    std::wstring get_string(const std::wstring& key, const std::wstring& name) const;
    bool has_value(const std::wstring& key, const std::wstring& name) const;

  private:
    std::wstring path_;
    HKEY root_ = nullptr;
};

}  // namespace quibex::test
