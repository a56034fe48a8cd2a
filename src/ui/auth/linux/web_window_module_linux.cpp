#include <stdexcept>
#include <string>

#include "platform/linux/private_module.h"
#include "ui/auth/web_window_module.h"

namespace quibex {

namespace {

constexpr const char* MODULE_FILE = "libquibex-web-window.so";

struct LoadedModule {
    CreateWebWindowHost create = nullptr;
    std::string error;
};

// Loaded once and kept for the life of the process: the host's code must outlive every window.
const LoadedModule& loaded_module() {
    static const LoadedModule module = [] {
        const PrivateModule found = load_private_module(MODULE_FILE, CREATE_WEB_WINDOW_HOST);
        LoadedModule result;
        result.create = reinterpret_cast<CreateWebWindowHost>(found.entry);
        if (result.create == nullptr) {
            // A module that is there but will not load: typically the web engine's libraries
            // are not installed.
            result.error = !found.error.empty() ? found.error
                                                : "web window module not found (looked for " +
                                                      found.looked_for + ")";
        }
        return result;
    }();
    return module;
}

}  // namespace

WebBackend platform_web_backend() {
    return {[]() -> std::optional<std::string> {
                const auto& module = loaded_module();
                if (module.create)
                    return std::nullopt;
                return module.error;
            },
            []() -> std::optional<std::string> { return std::nullopt; }};
}

std::unique_ptr<WebWindowHost> create_web_window_host() {
    const auto& module = loaded_module();
    if (!module.create)
        throw std::runtime_error(module.error);
    std::unique_ptr<WebWindowHost> host(module.create());
    if (!host)
        throw std::runtime_error("the web window module could not start");
    return host;
}

}  // namespace quibex
