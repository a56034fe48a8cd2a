/*
 * Tests prefers_dark against a fake settings portal on the session bus. The portal runs on its own
 * thread with its own main context and connection, so it can answer while the test's thread waits
 * inside prefers_dark. Its constructor returns once the bus name has been requested, and its
 * destructor stops the loop and joins the thread. All instances use the same bus name, so one has
 * to be gone before the next is made.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "ui/auth/dark_preference.h"

// These tests need the private bus of run_with_private_bus.sh.

namespace quibex {
namespace {

// GDBus checks incoming arguments against this signature before it calls on_call, which can
// therefore unpack two strings without testing their type. Replies have to be a tuple holding one
// variant.
constexpr const char* INTROSPECTION = R"(
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/>
    </method>
  </interface>
</node>)";

// The desktop portal's settings on its own connection and thread. `answer` gets namespace and
// key and returns the reply (with its own error when it wants one).
class FakePortal {
  public:
    using Answer =
        std::function<void(GDBusMethodInvocation*, const std::string& ns, const std::string& key)>;
    explicit FakePortal(Answer answer) : answer_(std::move(answer)) {
        // Started in the body, not in the initialiser list: the mutex, condition variable and
        // flags are declared after thread_ and must exist before serve() touches them.
        thread_ = std::thread([this] { serve(); });
        std::unique_lock lock(mutex_);
        // owned_ means something only once started_ is set, so it is read after the wait.
        // ADD_FAILURE is used because the fatal assertions return from the function, which a
        // constructor does not allow.
        if (!changed_.wait_for(lock, std::chrono::seconds(10), [this] { return started_; }) ||
            !owned_)
            ADD_FAILURE() << "the fake portal did not come up";
    }
    ~FakePortal() {
        // Quits through the context instead of calling g_main_loop_quit directly. A quit that came
        // before g_main_loop_run would be lost, while a queued call waits until the loop runs.
        g_main_context_invoke(
            context_,
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_);
        // The thread uses the members through this, so it has to end before they are destroyed.
        thread_.join();
    }

  private:
    void serve() {
        context_ = g_main_context_new();
        // Method calls are delivered to the context that is the thread's default when the object
        // is registered. Without this they would go to the global default context, which nothing
        // here runs.
        g_main_context_push_thread_default(context_);
        loop_ = g_main_loop_new(context_, FALSE);
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        // A connection of its own instead of the shared one from g_bus_get_sync, so closing it at
        // the end does not cut off other users in this process.
        GDBusConnection* connection = address
                                          ? g_dbus_connection_new_for_address_sync(
                                                address,
                                                static_cast<GDBusConnectionFlags>(
                                                    G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                nullptr, nullptr, nullptr)
                                          : nullptr;
        g_free(address);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(INTROSPECTION, nullptr);
        static const GDBusInterfaceVTable vtable = {&FakePortal::on_call, nullptr, nullptr, {}};
        bool owned = false;
        if (connection) {
            // Registered before the name is requested, so whoever sees the name on the bus also
            // finds the object.
            g_dbus_connection_register_object(connection, "/org/freedesktop/portal/desktop",
                                              node->interfaces[0], &vtable, this, nullptr, nullptr);
            GVariant* reply = g_dbus_connection_call_sync(
                connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "RequestName", g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u),
                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
            if (reply) {
                owned = true;
                g_variant_unref(reply);
            }
        }
        {
            // Publishes the outcome under the lock. context_ and loop_ were written earlier on
            // this thread, so the thread that waited for started_ sees them too.
            std::lock_guard lock(mutex_);
            started_ = true;
            owned_ = owned;
        }
        changed_.notify_all();
        if (owned)
            g_main_loop_run(loop_);
        // The bus releases the name when the connection closes. As the destructor joins this
        // thread, the name is free again before another portal is built.
        if (connection) {
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        g_dbus_node_info_unref(node);
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }

    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                        GVariant* parameters, GDBusMethodInvocation* invocation,
                        gpointer user_data) {
        const gchar *ns, *key;
        // "&s" borrows the strings from parameters without copying; they become std::string copies
        // when answer_ is called, still within this call.
        g_variant_get(parameters, "(&s&s)", &ns, &key);
        static_cast<FakePortal*>(user_data)->answer_(invocation, ns, key);
    }

    // Runs on the portal's thread and has to answer each invocation once, since the functions that
    // return a reply take over the invocation.
    Answer answer_;
    std::thread thread_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    // Guards started_ and owned_.
    std::mutex mutex_;
    std::condition_variable changed_;
    bool started_ = false;
    bool owned_ = false;
};

// Answers the appearance's colour scheme with `value`, wrapped once more in a variant as
// older portals do when `nested`.
FakePortal::Answer scheme(guint32 value, bool nested) {
    return [value, nested](GDBusMethodInvocation* invocation, const std::string& ns,
                           const std::string& key) {
        if (ns != "org.freedesktop.appearance" || key != "color-scheme") {
            g_dbus_method_invocation_return_dbus_error(
                invocation, "org.freedesktop.portal.Error.NotFound", "Requested setting not found");
            return;
        }
        GVariant* inner = g_variant_new_uint32(value);
        // Plain, the reply is a variant holding the number; nested, it is a variant holding a
        // variant holding the number. g_variant_new takes over the floating value, so nothing is
        // unreferenced here.
        if (nested)
            inner = g_variant_new_variant(inner);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", inner));
    };
}

TEST(DarkPreference, OnlyThePortalsPreferDarkCountsAsDark) {
    // Each row is the value, whether it is nested, and the expected answer. Only 1 counts as dark,
    // in either wrapping; 0 and 2 do not.
    const std::vector<std::tuple<guint32, bool, bool>> cases = {
        {1, false, true},
        {1, true, true},
        {0, false, false},
        {2, true, false},
    };
    for (const auto& [value, nested, dark] : cases) {
        // Made anew for each row and destroyed at the end of the pass, which frees the bus name
        // for the next.
        FakePortal portal(scheme(value, nested));
        EXPECT_EQ(prefers_dark(), dark) << value << (nested ? " nested" : "");
    }
}

TEST(DarkPreference, NoPortalAnErrorOrAnotherTypeMeansLight) {
    // Has to come first, while no portal of this test holds the name.
    EXPECT_FALSE(prefers_dark()) << "no portal on the bus";
    {
        FakePortal portal([](GDBusMethodInvocation* invocation, const std::string&,
                             const std::string&) {
            g_dbus_method_invocation_return_dbus_error(
                invocation, "org.freedesktop.portal.Error.NotFound", "Requested setting not found");
        });
        EXPECT_FALSE(prefers_dark());
    }
    FakePortal portal(
        [](GDBusMethodInvocation* invocation, const std::string&, const std::string&) {
            // A string in place of the number: the type decides, so even a text that says dark
            // must yield light.
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(v)", g_variant_new_string("prefer-dark")));
        });
    EXPECT_FALSE(prefers_dark());
}

}  // namespace
}  // namespace quibex
