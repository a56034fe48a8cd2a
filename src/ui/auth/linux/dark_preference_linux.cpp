#include <gio/gio.h>

#include "ui/auth/dark_preference.h"

namespace quibex {

// The desktop portal's appearance setting: 1 means "prefer dark", 0 no preference, 2 light.
bool prefers_dark() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
        "org.freedesktop.portal.Settings", "Read",
        g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, &error);
    g_object_unref(bus);
    if (!reply) {
        g_clear_error(&error);
        return false;
    }
    // Read answers the value inside one or two variants, depending on the portal's age.
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    while (value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(value);
        g_variant_unref(value);
        value = inner;
    }
    const bool dark = value && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32) &&
                      g_variant_get_uint32(value) == 1;
    if (value)
        g_variant_unref(value);
    g_variant_unref(reply);
    return dark;
}

}  // namespace quibex
