/*
 * Tests DbusNotificationService against a small notification server that runs inside the test
 * process. FakeNotificationServer claims the well-known name on its own bus connection and thread,
 * records each Notify call and can be told to refuse them. The tests drive the service from the
 * main thread, then read the recorded calls back and compare them. A mutex guards the state the
 * two threads share, and the server object must exist before the service that is to find it.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "notifications/linux/dbus_notification_service.h"
#include "temp_dir.h"
#include "test_config.h"

// These tests need the private bus of run_with_private_bus.sh.

namespace quibex {
namespace {

using test::TempDir;

// The part of the interface the fake offers. The argument types of Notify must agree with the
// format string in on_call, which unpacks them by position.
constexpr const char* INTROSPECTION = R"(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
  </interface>
</node>)";

struct NotifyCall {
    std::string app_name, app_icon, summary, body;
    guint32 replaces_id;
    gint32 expire_timeout;
    int urgency = -1;  // -1: no hint
    std::string desktop_entry;
};

// A notification server on its own connection and thread, owning
// org.freedesktop.Notifications on the private bus.
class FakeNotificationServer {
  public:
    // Returns once the bus name is owned, so a service constructed on the next line already finds
    // a server.
    FakeNotificationServer() {
        // Started in the body and not in an initialiser: thread_ is declared before the mutex and
        // flags that serve() uses, and those must be built first.
        thread_ = std::thread([this] { serve(); });
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::seconds(10), [this] { return ready_; }))
            ADD_FAILURE() << "the fake server did not come up";
    }
    ~FakeNotificationServer() {
        if (loop_ != nullptr) {
            // The quit is queued on the server's context instead of being called from this thread.
            // A direct g_main_loop_quit that came before g_main_loop_run would be lost, whereas a
            // queued one waits until the loop runs.
            g_main_context_invoke(
                context_,
                [](gpointer loop) -> gboolean {
                    g_main_loop_quit(static_cast<GMainLoop*>(loop));
                    return G_SOURCE_REMOVE;
                },
                loop_);
        }
        // The thread uses the members up to its end, so it must finish before they are destroyed.
        thread_.join();
    }

    // Hands out a copy made under the lock; calls that arrive later do not change it.
    std::vector<NotifyCall> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    void fail_notify(bool fail = true) {
        std::lock_guard lock(mutex_);
        fail_ = fail;
    }

  private:
    void serve() {
        context_ = g_main_context_new();
        // GDBus delivers method calls in the thread-default context of the thread that registers
        // the object. Without this push, on_call would be queued on the global default context,
        // which no one runs here.
        g_main_context_push_thread_default(context_);
        GError* error = nullptr;
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        GDBusConnection* connection = nullptr;
        if (address != nullptr)
            connection = g_dbus_connection_new_for_address_sync(
                address,
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, &error);
        g_free(address);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(INTROSPECTION, nullptr);
        static const GDBusInterfaceVTable vtable = {
            &FakeNotificationServer::on_call, nullptr, nullptr, {}};
        guint owner = 0;
        if (connection != nullptr) {
            // Registered before the name is requested: whoever sees the name owned can call the
            // object at once.
            g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications",
                                              node->interfaces[0], &vtable, this, nullptr, nullptr);
            // The name is owned once the bus has answered this synchronous call.
            GVariant* reply = g_dbus_connection_call_sync(
                connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "RequestName",
                g_variant_new("(su)", "org.freedesktop.Notifications", 4u /* do not queue */),
                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
            if (reply != nullptr) {
                owner = 1;
                g_variant_unref(reply);
            }
        }
        loop_ = g_main_loop_new(context_, FALSE);
        {
            std::lock_guard lock(mutex_);
            // Without the name the flag stays false, so the constructor sits out its ten seconds
            // and then records a failure. loop_ is set before this point, which makes it visible
            // to the thread that sees ready_.
            ready_ = owner != 0;
        }
        changed_.notify_all();
        if (owner != 0)
            g_main_loop_run(loop_);
        if (connection != nullptr) {
            // The bus releases the name when the connection closes, which lets the server of the
            // next test claim it.
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        if (error != nullptr)
            g_error_free(error);
        g_dbus_node_info_unref(node);
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }

    // Runs on the server thread. Methods other than GetCapabilities are taken to be Notify, the
    // only other one in the introspection data.
    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer user_data) {
        auto* self = static_cast<FakeNotificationServer*>(user_data);
        if (std::string(method) == "GetCapabilities") {
            const gchar* capabilities[] = {"body", "body-markup", nullptr};
            // The "^as" format turns the null-terminated C array into a string array. Announcing
            // body-markup matches the escaped body text that a test below expects.
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
            return;
        }
        NotifyCall call;
        const gchar *app_name, *app_icon, *summary, *body;
        GVariant* hints = nullptr;
        // "&s" yields pointers into `parameters` without copying, the null skips the actions
        // array, and "@a{sv}" returns a new reference to the hints that has to be released.
        g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app_name, &call.replaces_id, &app_icon,
                      &summary, &body, nullptr, &hints, &call.expire_timeout);
        guchar urgency = 0;
        if (g_variant_lookup(hints, "urgency", "y", &urgency))
            call.urgency = urgency;
        const gchar* entry = nullptr;
        // The text is borrowed from the hints, so it is copied into the call before they are
        // released.
        if (g_variant_lookup(hints, "desktop-entry", "&s", &entry))
            call.desktop_entry = entry;
        g_variant_unref(hints);
        // Copied before the reply, since replying gives up the invocation that keeps `parameters`
        // alive.
        call.app_name = app_name;
        call.app_icon = app_icon;
        call.summary = summary;
        call.body = body;
        std::lock_guard lock(self->mutex_);
        // Recorded before the choice below, so refused calls count too.
        self->calls_.push_back(call);
        if (self->fail_) {
            g_dbus_method_invocation_return_dbus_error(
                invocation, "org.freedesktop.DBus.Error.Failed", "the server gave up");
        } else {
            // The size after the push serves as the id. It starts at 1, as the notification
            // protocol does not allow 0.
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(u)", static_cast<guint32>(self->calls_.size())));
        }
    }

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ready_ = false;
    bool fail_ = false;
    std::vector<NotifyCall> calls_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
};

std::string bus_address() {
    const auto address = session_bus_address();
    return address.value_or("");
}

// No fake server is alive here, so the bus works but the name has no owner. The second address
// fails earlier, at the connection itself. Both must throw, and the factory must then hand out
// some other service.
TEST(DbusNotificationService, WithoutANotificationServerTheConsoleServiceIsUsed) {
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run on a private bus";
    EXPECT_THROW(DbusNotificationService(bus_address(), NoticePictures{}, nullptr),
                 NotificationsUnavailable);
    EXPECT_THROW(DbusNotificationService("unix:path=/nonexistent/bus", NoticePictures{}, nullptr),
                 NotificationsUnavailable);
    auto service = make_linux_notification_service();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(dynamic_cast<DbusNotificationService*>(service.get()), nullptr);
}

TEST(DbusNotificationService, SendsNotifyAndHoldsWhatTheServerRefusesUntilItIsBack) {
    FakeNotificationServer server;
    TempDir dir;
    auto config = test::make_test_config(dir.path(), "");
    config.tokens->save("token");
    std::ostringstream console;
    DbusNotificationService service(
        bus_address(),
        {"/opt/icons/icon_idle.png", "/opt/icons/warn.png", "/opt/icons/icon_attention.png"},
        config.store, console);

    // The recorded call can be read straight away, without waiting, so the service must have had
    // its answer by the time this returns.
    service.show_notification("Upload complete", "a <b> & c");
    auto calls = server.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].app_name, "Vorsel Quibex");
    EXPECT_EQ(calls[0].app_icon, "/opt/icons/icon_idle.png");
    EXPECT_EQ(calls[0].summary, "Upload complete");
    EXPECT_EQ(calls[0].body, "a &lt;b&gt; &amp; c");  // the server reads markup
    EXPECT_EQ(calls[0].replaces_id, 0u);
    EXPECT_EQ(calls[0].expire_timeout, -1);
    EXPECT_EQ(calls[0].urgency, 1);
    EXPECT_EQ(calls[0].desktop_entry, "vorsel-quibex");
    EXPECT_EQ(console.str(), "");

    server.fail_notify();
    service.notify("Upload failed", "2 files", "error");
    // A refusal must not switch the service off.
    EXPECT_TRUE(service.enabled());
    EXPECT_EQ(console.str(), "[ERROR] Upload failed: 2 files\n");  // the console meanwhile

    server.fail_notify(false);
    // Sends the held notice again, now that the server accepts calls.
    EXPECT_TRUE(service.retry_held());
    service.show_notification("Upload complete", "later");
    calls = server.calls();
    // The four calls are the first notice, the refused one, its repeat and "later". Index 2 is
    // therefore the repeat, and its place before "later" shows that the order was kept.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2].summary, "Upload failed");
    EXPECT_EQ(calls[3].body, "later");
}

TEST(DbusNotificationService, EachLevelHasItsUrgencyAndPicture) {
    FakeNotificationServer server;
    TempDir dir;
    auto config = test::make_test_config(dir.path(), "");
    config.tokens->save("token");
    DbusNotificationService service(bus_address(), {"/i/info.png", "/i/warn.png", "/i/error.png"},
                                    config.store);
    struct Case {
        const char* level;
        int urgency;
        const char* icon;
    };
    const Case cases[] = {
        {"info", 1, "/i/info.png"},
        {"warn", 1, "/i/warn.png"},
        {"error", 2, "/i/error.png"},
    };
    // The level doubles as the body text. Only "error" raises the urgency to 2; "warn" differs
    // from "info" by its picture alone.
    for (const Case& c : cases)
        service.notify("Upload", c.level, c.level);
    const auto calls = server.calls();
    // Must stop the test on a mismatch, because the loop uses the same index for both lists.
    ASSERT_EQ(calls.size(), std::size(cases));
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].urgency, cases[i].urgency) << cases[i].level;
        EXPECT_EQ(calls[i].app_icon, cases[i].icon) << cases[i].level;
        EXPECT_EQ(calls[i].desktop_entry, "vorsel-quibex") << cases[i].level;
    }
}

}  // namespace
}  // namespace quibex
