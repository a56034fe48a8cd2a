// VorselQuibex.exe for the end-to-end tests: the same program, except that its update client
// talks to the release host named by QUIBEX_E2E_RELEASE_URL ("https://localhost:<port>") and
// trusts the CA in QUIBEX_E2E_RELEASE_CA. Manifest and installer addresses must still name the
// release host exactly; the signature check is the real one (PowerShell). WinHTTP trusts only
// the user's certificate stores, so the CA is added to the Root store of the test's throw-away
// Wine prefix.
#include <windows.h>

#include <wincrypt.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/process_start.h"
#include "common/path_text.h"
#include "gui/make_toolkit.h"
#include "platform/parent_console.h"
#include "update/create_update_client.h"
#include "update/manifest_update_client.h"
#include "update/windows/powershell_installer_verifier.h"

namespace {

std::optional<std::string> variable(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    if (value == nullptr || *value == 0)
        return std::nullopt;
    return quibex::path_utf8(std::filesystem::path(value));
}

void trust_ca(const std::filesystem::path& pem_file) {
    std::ifstream in(pem_file, std::ios::binary);
    const std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DWORD size = 0;
    if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()),
                              CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr))
        return;
    std::vector<BYTE> der(size);
    if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()),
                              CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr, nullptr))
        return;
    HCERTSTORE store =
        CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    if (store == nullptr)
        return;
    CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), size,
                                     CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore(store, 0);
}

void use_loopback_release_host(quibex::ProgramParts& parts) {
    const auto url = variable(L"QUIBEX_E2E_RELEASE_URL");
    const auto ca = variable(L"QUIBEX_E2E_RELEASE_CA");
    if (!url || !ca)
        return;
    const std::string prefix = "https://";
    const std::string authority = url->substr(prefix.size());
    const auto colon = authority.rfind(':');
    quibex::ReleaseHost host;
    host.name = authority.substr(0, colon);
    host.port = static_cast<std::uint16_t>(std::stoi(authority.substr(colon + 1)));
    trust_ca(quibex::utf8_path(*ca));
    parts.create_update_client = [host](std::shared_ptr<quibex::ConfigStore> config) {
        quibex::UpdateClientOptions options;
        options.release_host = host;
        options.verifier = std::make_shared<quibex::PowerShellInstallerVerifier>();
        return std::unique_ptr<quibex::BaseUpdateClient>(
            std::make_unique<quibex::ManifestUpdateClient>(std::move(config), std::move(options)));
    };
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    quibex::platform::use_parent_console();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(quibex::path_utf8(std::filesystem::path(argv[i])));
    quibex::ProgramParts parts;
    parts.toolkit = quibex::gui::make_toolkit();
    use_loopback_release_host(parts);
    return quibex::run_process(args, parts);
}
