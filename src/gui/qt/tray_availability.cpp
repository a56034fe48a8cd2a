#include "gui/qt/tray_availability.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QThread>

#include <cstdlib>
#include <thread>

#include "logging/log.h"

namespace quibex {

namespace {

bool env_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

std::optional<std::string> check_tray_availability(std::chrono::milliseconds wait) {
    if (QApplication::instance() == nullptr) {
        if (!env_set("DISPLAY") && !env_set("WAYLAND_DISPLAY"))
            return "no graphical display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        // Qt ends the process when its platform cannot connect; with "offscreen" as the last
        // choice it starts anyway and we can tell the user what is missing instead.
        if (!env_set("QT_QPA_PLATFORM"))
            ::setenv("QT_QPA_PLATFORM",
                     env_set("WAYLAND_DISPLAY") ? "wayland;xcb;offscreen" : "xcb;offscreen", 1);
        static int argc = 1;
        static char name[] = "vorsel-quibex";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        QApplication::setApplicationName("Vorsel Quibex");
        QApplication::setQuitOnLastWindowClosed(false);
    }
    if (QGuiApplication::platformName() == "offscreen")
        return "the display cannot be opened (DISPLAY=" +
               std::string(env_set("DISPLAY") ? std::getenv("DISPLAY") : "") + ")";
    const auto deadline = std::chrono::steady_clock::now() + wait;
    bool logged = false;
    while (!QSystemTrayIcon::isSystemTrayAvailable()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return "no system tray (notification area) is running on this desktop";
        if (!logged) {
            log::info("Waiting for a system tray to appear");
            logged = true;
        }
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return std::nullopt;
}

}  // namespace quibex
