#pragma once

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace quibex {

// The platform-neutral rules of the installer signature check; only running PowerShell is
// Windows code.

// The installer's path reaches the script only through this variable, never inside the
// command text, so no file name can inject PowerShell syntax.
inline constexpr std::string_view VERIFY_INSTALLER_VARIABLE = "QUIBEX_VERIFY_INSTALLER";

inline constexpr std::string_view SIGNATURE_SCRIPT =
    "$ErrorActionPreference='Stop'; "
    "$s=Get-AuthenticodeSignature -LiteralPath $env:QUIBEX_VERIFY_INSTALLER; "
    "@{status=[string]$s.Status;thumbprint=$s.SignerCertificate.Thumbprint;"
    "timestamped=($null -ne $s.TimeStamperCertificate)} | ConvertTo-Json -Compress";

inline constexpr std::chrono::seconds SIGNATURE_CHECK_TIMEOUT{60};

inline constexpr std::string_view UNTRUSTED_SIGNATURE_MESSAGE =
    "The update has no trusted, timestamped Vorsel signature";

// The thumbprints (upper case) whose signatures are accepted: the release signing
// certificate's, from the build setting.
std::set<std::string> trusted_signers();

// The installer's absolute path with links resolved. Throws std::filesystem::filesystem_error
// when it does not exist, UpdateError "The update must be a Windows installer" when its
// extension is not ".exe" in any case.
std::filesystem::path resolve_installer_path(const std::filesystem::path& path);

// Accepts the signature script's output only for status "Valid", "timestamped" true and a
// trusted thumbprint (compared in upper case); throws UpdateError with
// UNTRUSTED_SIGNATURE_MESSAGE otherwise, or nlohmann::json::parse_error for output that is
// not JSON. Leading byte-order marks are ignored.
void check_signature_answer(std::string_view output, const std::set<std::string>& trusted);

}  // namespace quibex
