#include "update/windows/powershell_installer_verifier.h"

#include <windows.h>

#include <string>
#include <vector>

#include "update/signature_check.h"
#include "update/update_error.h"
#include "update/windows/captured_process.h"

namespace quibex {

namespace fs = std::filesystem;

namespace {

std::wstring widen_ascii(std::string_view text) {
    return std::wstring(text.begin(), text.end());
}

// Always the full path under the Windows directory: a bare "powershell.exe" would be looked
// up in the current directory and on PATH, where anyone could place another program.
std::wstring powershell_path() {
    std::wstring root = L"C:\\Windows";
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"SystemRoot", buffer, MAX_PATH);
    // An empty value would turn the path into a relative one.
    if (length > 0 && length < MAX_PATH)
        root.assign(buffer, length);
    return root + L"\\System32\\WindowsPowerShell\\v1.0\\powershell.exe";
}

// At most this much of PowerShell's error output goes into the error message.
constexpr std::size_t error_excerpt_length = 300;

}  // namespace

fs::path verify_installer(const fs::path& path, std::chrono::milliseconds timeout) {
    const fs::path resolved = resolve_installer_path(path);
    const std::vector<std::wstring> arguments{L"-NoLogo", L"-NoProfile", L"-NonInteractive",
                                              L"-Command", widen_ascii(SIGNATURE_SCRIPT)};
    const CapturedOutput output =
        run_captured(powershell_path(), arguments,
                     {{widen_ascii(VERIFY_INSTALLER_VARIABLE), resolved.wstring()}}, timeout);
    if (output.exit_code != 0) {
        throw UpdateError(UpdateErrorKind::process_failed,
                          "The signature check failed with exit status " +
                              std::to_string(output.exit_code) + ": " +
                              output.standard_error.substr(0, error_excerpt_length));
    }
    check_signature_answer(output.standard_output, trusted_signers());
    return resolved;
}

}  // namespace quibex
