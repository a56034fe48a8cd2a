#include <stdexcept>

#include "ui/auth/web_window_module.h"
#include "ui/auth/windows/webview2_runtime.h"

namespace quibex {

namespace {
constexpr const char* NOT_IN_BUILD =
    "Edge WebView2 runtime found, but this build has no web sign-in window; using classic dialog";
}

// This build carries no WebView2 host: the classic window is used either way, and the log says
// which of the two reasons applies.
WebBackend platform_web_backend() {
    return {[]() -> std::optional<std::string> { return std::nullopt; },
            []() -> std::optional<std::string> {
                if (!webview2_runtime_installed())
                    return std::string("Edge WebView2 runtime not available, using classic dialog");
                return std::string(NOT_IN_BUILD);
            }};
}

std::unique_ptr<WebWindowHost> create_web_window_host() {
    throw std::runtime_error(NOT_IN_BUILD);
}

}  // namespace quibex
