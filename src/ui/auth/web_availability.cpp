/*
 * Decides whether the web window can be used by running checks that each log their reason and end
 * the decision at the first failure. The cheap ones, a switch and a file lookup, come before the
 * back end is touched. The overload without arguments feeds the same checks with the real back
 * end, page path and environment.
 */
#include "ui/auth/web_availability.h"

#include <cstdlib>
#include <system_error>

#include "common/path_text.h"
#include "common/strings.h"
#include "logging/log.h"
#include "platform/runtime_layout.h"
#include "ui/auth/web_window_module.h"

namespace quibex {

bool classic_dialogs_requested(const GetEnv& getenv) {
    const auto value = getenv("QUIBEX_CLASSIC_DIALOGS");
    return value && switch_on(*value);
}

bool is_available(const WebBackend& backend, const std::filesystem::path& page,
                  const GetEnv& getenv) {
    if (classic_dialogs_requested(getenv)) {
        log::info("Web sign-in UI disabled by QUIBEX_CLASSIC_DIALOGS");
        return false;
    }
    std::error_code ec;
    // With the error code, a lookup that fails counts as a missing page instead of throwing.
    if (!std::filesystem::exists(page, ec)) {
        log::warning("Web sign-in UI missing: {}", path_utf8(page));
        return false;
    }
    if (const auto error = backend.load_error()) {
        log::info("Web view facility unavailable, using classic dialog: {}", *error);
        return false;
    }
    try {
        // Asked only after load_error has reported nothing, because the refusal probe relies on
        // the loaded facility.
        if (const auto refusal = backend.refusal()) {
            log::info("{}", *refusal);
            return false;
        }
    } catch (const std::exception& e) {
        log::info("Web view backend unavailable, using classic dialog: {}", e.what());
        return false;
    }
    return true;
}

bool is_available() {
    return is_available(platform_web_backend(),
                        path_utf8(runtime_file({"resources", "ui", "auth.html"})),
                        [](const std::string& name) -> std::optional<std::string> {
                            const char* value = std::getenv(name.c_str());
                            // A std::string must not be built from a null pointer; a variable that
                            // is set but empty still comes back as an empty string.
                            if (!value)
                                return std::nullopt;
                            return std::string(value);
                        });
}

}  // namespace quibex
