#include "platform/platform_factory.h"

#include <mutex>
#include <stdexcept>

#include "common/strings.h"
#include "logging/log.h"

#ifdef _WIN32
#include "platform/windows/dpapi_token_store.h"
#include "platform/windows/windows_platform_manager.h"
#include "platform/windows/windows_process_control.h"
#include "platform/windows/winhttp_client.h"
#else
#include <sys/utsname.h>

#include "platform/linux/curl_http_client.h"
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

std::unique_ptr<TrayManager> PlatformFactory::create_tray_manager() {
    const std::string name = get_platform_name();
    // No graphical tray is part of this build on any platform yet.
    if (name == "windows") {
        log::warning("Windows tray manager not implemented; using macOS tray manager as stub");
        no_macos_fallback("tray manager");
    }
    if (name == "linux") {
        log::warning("Linux tray manager not implemented; using macOS tray manager as stub");
        no_macos_fallback("tray manager");
    }
    if (name == "macos")
        no_macos_fallback("tray manager");
    throw std::runtime_error("Tray manager for '" + name + "' is not supported");
}

std::unique_ptr<DialogManager> PlatformFactory::create_dialog_manager() {
    const std::string name = get_platform_name();
    if (name == "windows") {
        log::warning("Windows dialog manager not implemented; using macOS dialog manager as stub");
        no_macos_fallback("dialog manager");
    }
    if (name == "linux") {
        log::warning("Linux dialog manager not implemented; using macOS dialog manager as stub");
        no_macos_fallback("dialog manager");
    }
    if (name == "macos")
        no_macos_fallback("dialog manager");
    throw std::runtime_error("Dialog manager for '" + name + "' is not supported");
}

std::tuple<std::unique_ptr<PlatformManager>, std::unique_ptr<TrayManager>,
           std::unique_ptr<DialogManager>>
PlatformFactory::create_all_managers() {
    auto platform = create_platform_manager();
    auto tray = create_tray_manager();
    auto dialog = create_dialog_manager();
    return {std::move(platform), std::move(tray), std::move(dialog)};
}

std::unique_ptr<http::HttpClient> PlatformFactory::create_http_client(
    const http::ClientOptions& options) {
#ifdef _WIN32
    return std::make_unique<http::WinHttpClient>(options);
#else
    return std::make_unique<http::CurlHttpClient>(options);
#endif
}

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
