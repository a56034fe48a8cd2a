#include "gui/qt/toolkit_window_check.h"

#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <stdexcept>

namespace quibex {

namespace {
bool has_display() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}
}  // namespace

void qt_toolkit_window_check() {
    // Without a display Qt would abort the process instead of reporting.
    if (!has_display())
        throw std::runtime_error("The windowing toolkit cannot create a window: no display");
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "vorsel-quibex";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    auto* window = new QWidget();
    window->setWindowTitle(QStringLiteral("Vorsel Quibex self-test"));
    window->hide();
    QCoreApplication::processEvents();
    delete window;
}

}  // namespace quibex
