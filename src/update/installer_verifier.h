#pragma once

#include <filesystem>

namespace quibex {

// Decides whether a downloaded installer may be kept and started. On Windows the operating
// system's signature check does it; tests supply their own.
class InstallerVerifier {
  public:
    virtual ~InstallerVerifier() = default;
    // The verified file's absolute path; throws when the installer must not be used.
    virtual std::filesystem::path verify(const std::filesystem::path& installer) = 0;
};

}  // namespace quibex
