#include "gui/qt/qt_application.h"

#include <QApplication>

#include <cstdlib>

namespace quibex {

namespace {

bool env_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

std::optional<std::string> ensure_qt_application() {
    // Whether "offscreen" came from our fallback rather than from the user, who may ask for it.
    static bool fallback = false;
    if (QApplication::instance() == nullptr) {
        if (!env_set("DISPLAY") && !env_set("WAYLAND_DISPLAY") && !env_set("QT_QPA_PLATFORM"))
            return "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        // With "offscreen" as the last choice Qt starts even when the display cannot be
        // opened, and the caller can say so instead of the process ending in Qt.
        fallback = !env_set("QT_QPA_PLATFORM");
        if (fallback)
            ::setenv("QT_QPA_PLATFORM",
                     env_set("WAYLAND_DISPLAY") ? "wayland;xcb;offscreen" : "xcb;offscreen", 1);
        static int argc = 1;
        static char name[] = "vorsel-quibex";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        QApplication::setApplicationName("Vorsel Quibex");
        QApplication::setQuitOnLastWindowClosed(false);
    }
    if (fallback && QGuiApplication::platformName() == "offscreen")
        return "the display cannot be opened (DISPLAY=" +
               std::string(env_set("DISPLAY") ? std::getenv("DISPLAY") : "") + ")";
    return std::nullopt;
}

}  // namespace quibex
