#include "notifications/linux/dbus_notification_service.h"

#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>

#include "common/constants.h"
#include "config/config_store.h"
#include "logging/log.h"
#include "platform/runtime_layout.h"

namespace quibex {

namespace fs = std::filesystem;

namespace {

constexpr const char* SERVER_NAME = "org.freedesktop.Notifications";
constexpr const char* SERVER_PATH = "/org/freedesktop/Notifications";
constexpr const char* SERVER_INTERFACE = "org.freedesktop.Notifications";
// A notice is sent from whatever thread reports something, the tray's among them: a server
// that hangs must not hold that thread for long.
constexpr int CALL_TIMEOUT_MS = 5000;
// The server's own default display time.
constexpr gint32 EXPIRE_DEFAULT = -1;
// The "urgency" hint's values.
constexpr guchar URGENCY_NORMAL = 1;
constexpr guchar URGENCY_CRITICAL = 2;

struct ErrorText {
    GError* error = nullptr;
    ~ErrorText() {
        if (error != nullptr)
            g_error_free(error);
    }
    std::string text() const { return error != nullptr ? error->message : "unknown error"; }
};

struct VariantRef {
    GVariant* value;
    ~VariantRef() {
        if (value != nullptr)
            g_variant_unref(value);
    }
};

}  // namespace

DbusNotificationService::DbusNotificationService(const std::string& bus_address,
                                                 NoticePictures pictures,
                                                 std::shared_ptr<ConfigStore> store,
                                                 std::ostream& out)
    : DesktopNotificationService(true, std::move(store), out), pictures_(std::move(pictures)) {
    // A connection of its own: the shared one of g_bus_get ends the whole process when the bus
    // goes away, and the keyring client uses that one.
    ErrorText failure;
    connection_ = g_dbus_connection_new_for_address_sync(
        bus_address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &failure.error);
    if (connection_ == nullptr)
        throw NotificationsUnavailable("no session bus: " + failure.text());
    VariantRef reply{g_dbus_connection_call_sync(
        connection_, SERVER_NAME, SERVER_PATH, SERVER_INTERFACE, "GetCapabilities", nullptr,
        G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS, nullptr, &failure.error)};
    if (reply.value == nullptr) {
        g_object_unref(connection_);
        connection_ = nullptr;
        throw NotificationsUnavailable("no notification server: " + failure.text());
    }
    GVariantIter* capabilities = nullptr;
    g_variant_get(reply.value, "(as)", &capabilities);
    const gchar* capability = nullptr;
    while (g_variant_iter_loop(capabilities, "&s", &capability))
        if (std::string_view(capability) == "body-markup")
            body_markup_ = true;
    g_variant_iter_free(capabilities);
}

DbusNotificationService::~DbusNotificationService() {
    if (connection_ != nullptr)
        g_object_unref(connection_);
}

const std::string& NoticePictures::of(NoticeLevel level) const {
    return for_level(level, info, warning, error);
}

void DbusNotificationService::show_on_desktop(const std::string& title, const std::string& message,
                                              NoticeLevel level) {
    // A server that reads markup would take "<" or "&" in a file name for a tag.
    std::string body = message;
    if (body_markup_) {
        gchar* escaped = g_markup_escape_text(message.c_str(), -1);
        body = escaped;
        g_free(escaped);
    }
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // A critical notice stays on screen until the user closes it: only errors, which ask the
    // user to do something, are worth that.
    g_variant_builder_add(
        &hints, "{sv}", "urgency",
        g_variant_new_byte(level == NoticeLevel::error ? URGENCY_CRITICAL : URGENCY_NORMAL));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                          g_variant_new_string(std::string(DESKTOP_ENTRY).c_str()));
    GVariant* arguments = g_variant_new("(susssasa{sv}i)", std::string(APP_NAME).c_str(), 0u,
                                        pictures_.of(level).c_str(), title.c_str(), body.c_str(),
                                        &actions, &hints, EXPIRE_DEFAULT);
    ErrorText failure;
    VariantRef reply{g_dbus_connection_call_sync(
        connection_, SERVER_NAME, SERVER_PATH, SERVER_INTERFACE, "Notify", arguments,
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS, nullptr, &failure.error)};
    if (reply.value == nullptr)
        throw NotificationsUnavailable(failure.text());
}

void DbusNotificationService::on_disabled_notice(const std::string& title,
                                                 const std::string& message,
                                                 const std::string& level) {
    BaseNotificationService::notify(title, message, level);
}

std::optional<std::string> session_bus_address() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        address != nullptr && *address != '\0')
        return std::string(address);
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime) {
        std::error_code ec;
        const fs::path socket = fs::path(runtime) / "bus";
        if (fs::is_socket(socket, ec))
            return "unix:path=" + socket.string();
    }
    return std::nullopt;
}

std::unique_ptr<BaseNotificationService> make_linux_notification_service() {
    const auto address = session_bus_address();
    if (!address) {
        log::info("No session bus; notifications go to the console");
        return std::make_unique<BaseNotificationService>();
    }
    std::shared_ptr<ConfigStore> store;
    try {
        store = std::make_shared<ConfigStore>();
    } catch (const std::exception& e) {
        log::debug("Notification service runs without a configuration store: {}", e.what());
    }
    // An icon the server cannot open would show as a broken picture; none at all looks better.
    const auto picture = [](std::string_view name) {
        std::error_code ec;
        const fs::path icon = fs::absolute(icon_image_file(name), ec);
        return !ec && fs::exists(icon, ec) ? icon.string() : std::string();
    };
    // The tray's own pictures: the attention picture says at a glance that the notice wants
    // something of the user.
    NoticePictures pictures{picture("icon_idle.png"), picture("icon_install.png"),
                            picture("icon_install.png")};
    try {
        return std::make_unique<DbusNotificationService>(*address, std::move(pictures),
                                                         std::move(store));
    } catch (const std::exception& e) {
        log::info("Desktop notifications unavailable; notifications go to the console: {}",
                  e.what());
        return std::make_unique<BaseNotificationService>();
    }
}

}  // namespace quibex
