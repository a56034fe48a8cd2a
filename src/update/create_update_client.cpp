/*
 * Chooses the update client in two stages: the build decides which clients are compiled in, then
 * the platform name picks one at run time. A std::exception on the way also ends as a null
 * pointer, so callers must test the result.
 */
#include "update/create_update_client.h"

#include "logging/log.h"
#include "platform/platform_factory.h"

#ifdef _WIN32
#include "update/manifest_update_client.h"
#include "update/windows/powershell_installer_verifier.h"
#endif

namespace quibex {

// Only the Windows branch uses the configuration.
std::unique_ptr<BaseUpdateClient> create_update_client(
    [[maybe_unused]] std::shared_ptr<ConfigStore> config) {
    try {
        const std::string platform = PlatformFactory::get_platform_name();
#ifdef _WIN32
        if (platform == "windows") {
            UpdateClientOptions options;
            // Must be set before construction: ManifestUpdateClient throws without a verifier,
            // which would end in the catch below.
            options.verifier = std::make_shared<PowerShellInstallerVerifier>();
            return std::make_unique<ManifestUpdateClient>(std::move(config), std::move(options));
        }
#endif
        log::info("Update client not supported for platform: {} (Windows only)", platform);
        return nullptr;
    } catch (const std::exception& e) {
        log::error("Failed creating update client: {}", e.what());
        return nullptr;
    }
}

}  // namespace quibex
