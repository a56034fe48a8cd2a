#include "gui/qt/raise_windows.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace quibex {

namespace {

xcb_atom_t atom_named(xcb_connection_t* connection, const char* name) {
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr),
        &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Qt activates with the time of the last event it saw, which the X server ignores once anyone
// has moved the focus since. The request comes from the user's click in the tray, so it asks
// as a taskbar does (source 2, the current time): a window manager takes that as the user's
// wish; without one the focus is set directly.
void activate_on_x(QWindow* window) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr)
        return;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t active = atom_named(connection, "_NET_ACTIVE_WINDOW");
    const xcb_atom_t supporting = atom_named(connection, "_NET_SUPPORTING_WM_CHECK");
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> wm(
        xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, screen->root, supporting, XCB_ATOM_WINDOW, 0, 1),
            nullptr),
        &std::free);
    if (wm && xcb_get_property_value_length(wm.get()) > 0 && active != XCB_ATOM_NONE) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = active;
        event.data.data32[0] = 2;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    } else {
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
    }
    xcb_flush(connection);
}

}  // namespace

void raise_qt_windows() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    QMetaObject::invokeMethod(
        app,
        [] {
            for (QWindow* window : QGuiApplication::topLevelWindows()) {
                if (!window->isVisible())
                    continue;
                if (window->windowStates() & Qt::WindowMinimized)
                    window->showNormal();
                window->raise();
                window->requestActivate();
                if (QGuiApplication::platformName() == QLatin1String("xcb"))
                    activate_on_x(window);
            }
        },
        Qt::QueuedConnection);
}

}  // namespace quibex
