/*
 * Looks for a tray in two ways: an owner of the X tray selection, asked over Qt's own X
 * connection, and a host known to the StatusNotifierItem watcher on the session bus. One of them
 * is enough. The X question comes first, so the bus call with its possible wait is skipped when it
 * succeeds. A missing connection or a failed reply counts as no tray.
 */
#include "gui/qt/tray_presence.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace quibex {

namespace {

bool status_notifier_host_present() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr)
        return false;
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    // A running watcher is not enough, as it may have no host to draw items; so its property is
    // asked as well.
    if (!bus.interface()->isServiceRegistered(watcher))
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        watcher, QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << watcher << QStringLiteral("IsStatusNotifierHostRegistered");
    // A watcher that hangs must not hold the GUI thread for the bus's 25 s default.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 1000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // Properties.Get wraps its value in a D-Bus variant, which is unpacked before the boolean can
    // be read.
    return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

// The screen's number from DISPLAY (":1.2" is screen 2); the tray selection is per screen.
int x_screen_number() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr)
        return 0;
    const std::string text(display);
    // The dot is searched after the last colon, so dots in a host name do not count: "my.host:0.1"
    // gives 1. Without a screen part, as in ":0", it is 0.
    const auto colon = text.rfind(':');
    const auto dot = text.find('.', colon == std::string::npos ? 0 : colon);
    return dot == std::string::npos ? 0 : std::atoi(text.c_str() + dot + 1);
}

// Also false when Qt runs on a platform other than X, where there is no X connection to ask.
bool x_tray_selection_owned() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr)
        return false;
    xcb_connection_t* connection = x11->connection();
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(x_screen_number());
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.c_str()),
            nullptr),
        &std::free);
    // With only_if_exists, no panel ever having run on this display leaves the atom undefined.
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    // The atom outlives the panel that made it, so only a current owner proves that a tray is
    // there now.
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom),
                                      nullptr),
        &std::free);
    return owner && owner->owner != XCB_NONE;
}

}  // namespace

bool system_tray_present() {
    return x_tray_selection_owned() || status_notifier_host_present();
}

}  // namespace quibex
