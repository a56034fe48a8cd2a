/*
 * Gives Qt a process-wide message handler that picks a log level from each message's type; it
 * keeps no state, since Qt calls it on whichever thread emits the message.
 */
#include "gui/qt/qt_message_log.h"

#include <QtGlobal>

#include <string>

#include "common/console_debug.h"
#include "logging/log.h"

namespace quibex {

namespace {

void to_log(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const std::string text = message.toStdString();
    // The category pointer can be null and must not reach the formatter as such.
    const char* category = context.category != nullptr ? context.category : "default";
    switch (type) {
        case QtDebugMsg:
        case QtInfoMsg:
            log::debug("Qt {}: {}", category, text);
            break;
        case QtWarningMsg:
            log::warning("Qt {}: {}", category, text);
            break;
        case QtCriticalMsg:
        case QtFatalMsg:
            // Qt ends the process itself after a fatal message.
            log::error("Qt {}: {}", category, text);
            break;
    }
}

}  // namespace

void route_qt_messages_to_log() {
    // Checked only during this call, so a later change of the setting leaves the handler as it is.
    if (!console_debug_enabled())
        qInstallMessageHandler(to_log);
}

}  // namespace quibex
