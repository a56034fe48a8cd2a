#pragma once

#include <chrono>
#include <filesystem>

#include "update/installer_verifier.h"
#include "update/signature_check.h"

namespace quibex {

// Asks Windows PowerShell's Get-AuthenticodeSignature about the installer and accepts only a
// valid, timestamped signature from the trusted signer. Returns the resolved absolute path.
// Blocks for up to 60 s. Throws: the file error when it is missing, UpdateError
// "The update must be a Windows installer" for another extension (PowerShell does not run),
// UpdateError (process_failed / process_timeout) when PowerShell fails, the JSON parse error
// for output that is not JSON, and UpdateError
// "The update has no trusted, timestamped Vorsel signature" for any other signature.
// `timeout` exists for tests; the check itself always allows SIGNATURE_CHECK_TIMEOUT.
std::filesystem::path verify_installer(const std::filesystem::path& path,
                                       std::chrono::milliseconds timeout = SIGNATURE_CHECK_TIMEOUT);

class PowerShellInstallerVerifier final : public InstallerVerifier {
  public:
    std::filesystem::path verify(const std::filesystem::path& installer) override {
        return verify_installer(installer);
    }
};

}  // namespace quibex
