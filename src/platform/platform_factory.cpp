/*
 * Chooses the platform implementations behind the factory's interfaces. The manager is picked in
 * two stages: the preprocessor decides which class is compiled in, then the detected name decides
 * at run time whether it is used. Process control and token storage depend on the preprocessor
 * alone and do not consult the name. Detection runs through one cached string, shared by its
 * callers.
 */
#include "platform/platform_factory.h"

#include <mutex>
#include <stdexcept>

#include "common/strings.h"
#include "logging/log.h"

#ifdef _WIN32
#include "platform/windows/dpapi_token_store.h"
#include "platform/windows/windows_platform_manager.h"
#include "platform/windows/windows_process_control.h"
#else
#include <sys/utsname.h>

#include "platform/linux/linux_platform_manager.h"
#include "platform/linux/linux_process_control.h"
#include "platform/linux/linux_token_store.h"
#endif

namespace quibex {

namespace {

std::string os_name() {
#ifdef _WIN32
    return "Windows";
#else
    struct utsname info {};
    if (::uname(&info) != 0)
        throw std::runtime_error("uname failed");
    return info.sysname;
#endif
}

// No macOS implementation exists in this code base; the documented fallback therefore ends in
// an error on a platform whose own implementation is missing.
[[noreturn]] void no_macos_fallback(const std::string& what) {
    throw std::runtime_error("macOS " + what + " is not available in this build");
}

}  // namespace

// Matches whole names after lower-casing, so "Darwin" gives "macos", while a longer name such as
// "Linux2" gives "unknown".
std::string PlatformFactory::platform_name_for(const std::string& os) {
    const std::string lower = to_lower(os);
    if (lower == "darwin")
        return "macos";
    if (lower == "linux")
        return "linux";
    if (lower == "windows")
        return "windows";
    return "unknown";
}

std::string PlatformFactory::get_platform_name() {
    static std::once_flag once;
    static std::string name;
    // Concurrent first callers wait here until the name is set. If os_name throws, the flag stays
    // unset and the next call tries again.
    std::call_once(once, [] {
        name = platform_name_for(os_name());
        log::info("Detected platform: {}", name);
    });
    return name;
}

std::unique_ptr<PlatformManager> PlatformFactory::create_platform_manager() {
    const std::string name = get_platform_name();
#ifdef _WIN32
    if (name == "windows")
        return std::make_unique<WindowsPlatformManager>();
#else
    if (name == "linux")
        return std::make_unique<LinuxPlatformManager>();
#endif
    // Reached only when the branch for this name was compiled out above. The helper throws and
    // never returns, so no manager comes out of this path; the warning is logged first.
    if (name == "windows") {
        log::warning(
            "Windows platform manager not implemented; falling back to macOS manager for "
            "development");
        no_macos_fallback("platform manager");
    }
    if (name == "linux") {
        log::warning(
            "Linux platform manager not implemented; falling back to macOS manager for "
            "development");
        no_macos_fallback("platform manager");
    }
    if (name == "macos")
        no_macos_fallback("platform manager");
    throw std::runtime_error("Platform '" + name + "' is not supported");
}

// The choice is made at compile time, so every build that is not for Windows gets the Linux class,
// whatever name was detected.
std::unique_ptr<ProcessControl> PlatformFactory::create_process_control() {
#ifdef _WIN32
    return std::make_unique<WindowsProcessControl>();
#else
    return std::make_unique<LinuxProcessControl>();
#endif
}

std::unique_ptr<TokenStore> PlatformFactory::create_token_store(
    const std::filesystem::path& user_config_dir) {
#ifdef _WIN32
    return std::make_unique<DpapiTokenStore>(user_config_dir / "token.dpapi");
#else
    return create_linux_token_store(user_config_dir);
#endif
}

}  // namespace quibex
