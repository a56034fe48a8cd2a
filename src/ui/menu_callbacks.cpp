#include "ui/menu_callbacks.h"

#include "logging/log.h"

namespace quibex {

std::function<void()> guarded_menu_callback(const std::string& label,
                                            std::function<void()> callback, bool radio) {
    return [label, radio, callback = std::move(callback)] {
        if (!callback)
            return;
        const char* kind = radio ? "Radio" : "Tray";
        try {
            callback();
        } catch (const std::exception& e) {
            log::error("{} menu callback error for '{}': {}", kind, label, e.what());
        } catch (...) {
            log::error("{} menu callback error for '{}': {}", kind, label, "unknown error");
        }
    };
}

}  // namespace quibex
