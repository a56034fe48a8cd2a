#include "gui/qt/tray_availability.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QThread>

#include <thread>

#include "gui/qt/qt_application.h"
#include "logging/log.h"

namespace quibex {

std::optional<std::string> check_tray_availability(std::chrono::milliseconds wait) {
    if (auto problem = ensure_qt_application())
        return problem;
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
