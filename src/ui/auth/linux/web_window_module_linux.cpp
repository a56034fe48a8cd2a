#include <dlfcn.h>

#include <mutex>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "common/path_text.h"
#include "ui/auth/web_window_module.h"

namespace quibex {

namespace {

namespace fs = std::filesystem;

constexpr const char* MODULE_FILE = "libquibex-web-window.so";

// Beside the executable (the build tree) or in the installed layout's library folder.
std::vector<fs::path> module_candidates() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    const fs::path dir = exe.parent_path();
    return {dir / MODULE_FILE, dir.parent_path() / "lib" / "vorsel-quibex" / MODULE_FILE};
}

struct LoadedModule {
    CreateWebWindowHost create = nullptr;
    std::string error;
};

// Loaded once and kept for the life of the process: the host's code must outlive every window.
const LoadedModule& loaded_module() {
    static const LoadedModule module = [] {
        LoadedModule result;
        std::string tried;
        for (const auto& path : module_candidates()) {
            std::error_code ec;
            if (!fs::exists(path, ec)) {
                tried += (tried.empty() ? "" : ", ") + path_utf8(path);
                continue;
            }
            void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                // Typically the web engine's libraries are not installed.
                const char* why = dlerror();
                result.error = why ? why : "cannot load " + path_utf8(path);
                return result;
            }
            result.create =
                reinterpret_cast<CreateWebWindowHost>(dlsym(handle, CREATE_WEB_WINDOW_HOST));
            if (!result.create)
                result.error = path_utf8(path) + " has no " + CREATE_WEB_WINDOW_HOST;
            return result;
        }
        result.error = "web window module not found (looked for " + tried + ")";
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
