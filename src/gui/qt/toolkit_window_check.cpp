/*
 * Tries out Qt by making and deleting one widget that is never shown. A problem reported by
 * ensure_qt_application becomes the text of the exception.
 */
#include "gui/qt/toolkit_window_check.h"

#include <QApplication>
#include <QWidget>

#include <stdexcept>

#include "gui/qt/qt_application.h"

namespace quibex {

void qt_toolkit_window_check() {
    if (const auto problem = ensure_qt_application())
        throw std::runtime_error("The windowing toolkit cannot create a window: " + *problem);
    auto* window = new QWidget();
    window->setWindowTitle(QStringLiteral("Vorsel Quibex self-test"));
    window->hide();
    QCoreApplication::processEvents();
    delete window;
}

}  // namespace quibex
