#include "gui/qt/web/qt_web_window_host.h"

#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QIcon>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWheelEvent>

#include <cstdlib>
#include <stdexcept>

#include "common/console_debug.h"
#include "gui/qt/web/auth_bridge.h"
#include "ui/auth/page_script.h"
#include "ui/window_fit.h"

namespace quibex {

namespace {

// Connects the page to the "api" object and hands it over as window.quibexApi. Every argument
// is passed explicitly (null when the page left it out): the channel matches slots by arity.
const char* const BRIDGE_SHIM = R"JS(
(function () {
  function arg(v) { return v === undefined ? null : v; }
  function connect() {
    new QWebChannel(qt.webChannelTransport, function (channel) {
      var o = channel.objects.api;
      window.quibexApi = {
        ready: function (w, h) { o.ready(arg(w), arg(h)); },
        submit_email: function (a) { o.submit_email(arg(a)); },
        resend: function (a, s) { o.resend(arg(a), arg(s)); },
        change_email: function () { o.change_email(); },
        link_expired: function () { o.link_expired(); },
        cancel: function () { o.cancel(); },
        close: function () { o.close(); },
        confirm_signout: function () { o.confirm_signout(); }
      };
      window.dispatchEvent(new Event("quibexapiready"));
    });
  }
  connect();
})();
)JS";

// The page is laid out for exactly its window: Ctrl with the wheel or a pinch would only
// break that layout, so the web view never sees them.
class NoZoomFilter final : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Wheel &&
            static_cast<QWheelEvent*>(event)->modifiers().testFlag(Qt::ControlModifier)) {
            return true;
        }
        if (event->type() == QEvent::NativeGesture)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

// The view's input widget is made when the page first renders; the filter follows it.
class ZoomGuard final : public QObject {
  public:
    explicit ZoomGuard(QWebEngineView* view) : QObject(view), filter_(this) {
        view->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) {
            auto* child = static_cast<QChildEvent*>(event)->child();
            if (child && child->isWidgetType())
                child->installEventFilter(&filter_);
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    NoZoomFilter filter_;
};

void append_chromium_flag(const char* flag) {
    const char* current = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
    std::string flags = current ? current : "";
    if (flags.find(flag) != std::string::npos)
        return;
    flags += flags.empty() ? flag : std::string(" ") + flag;
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
}

// The size and place of `frame` for a content size, on the work area of its screen: shrunk to
// fit there (the page then scrolls), never with its title bar off-screen.
WindowFit fitted(QWidget* frame, int width, int height) {
    QScreen* screen = frame->screen() ? frame->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, width, height);
    // The frame's extents are known once the window manager has framed the window.
    const QRect outer = frame->frameGeometry();
    const QRect inner = frame->geometry();
    const FrameExtents extents =
        frame->isVisible()
            ? FrameExtents{inner.left() - outer.left(), inner.top() - outer.top(),
                           outer.right() - inner.right(), outer.bottom() - inner.bottom()}
            : FrameExtents{};
    return fit_to_work_area(width, height, extents,
                            {area.x(), area.y(), area.width(), area.height()});
}

void place(QWidget* frame, int width, int height) {
    const WindowFit fit = fitted(frame, width, height);
    frame->setFixedSize(fit.client_width, fit.client_height);
    frame->move(fit.outer.x, fit.outer.y);
}

QApplication& application() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *app;
    // Qt aborts the process when it finds no display; here that only means "no web window".
    bool display = false;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        display = display || (value && *value);
    }
    if (!display)
        throw std::runtime_error("no display");
    // Chromium refuses to start its sandbox as root; only then does it go without.
    if (geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    // No remote inspector, whatever the environment says.
    unsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    static int argc = 1;
    static char name[] = "vorsel-quibex";
    static char* argv[] = {name, nullptr};
    // Kept for the life of the process: a classic window shown after a failed web window
    // uses the same application object, and Qt does not take a second one.
    return *new QApplication(argc, argv);
}

}  // namespace

void WebWindowFrame::closeEvent(QCloseEvent* event) {
    operations_.window_closed();
    event->accept();
}

QtWebWindowHost::QtWebWindowHost() = default;
QtWebWindowHost::~QtWebWindowHost() = default;

AuthView& QtWebWindowHost::create_window(const WebWindowSpec& spec, AuthOperations& operations) {
    // The engine does not ask the desktop portal; the page's prefers-color-scheme follows this.
    if (spec.dark)
        append_chromium_flag("--force-dark-mode");
    // The engine's own log (GPU command-buffer errors and the like, which its helper processes
    // print straight to the terminal) says nothing a user can act on. A developer who sets
    // QUIBEX_CONSOLE_DEBUG gets it back.
    if (!console_debug_enabled())
        append_chromium_flag("--log-level=3");
    QApplication& app = application();
    app.setQuitOnLastWindowClosed(true);

    auto* frame = new WebWindowFrame(operations);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWindowTitle(QString::fromStdString(spec.title));
    frame->setWindowIcon(QIcon(QString::fromStdString(spec.icon.string())));
    requested_ = {spec.width, spec.height};
    place(frame, spec.width, spec.height);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, QColor(QString::fromStdString(spec.background)));
    frame->setPalette(palette);
    frame->setAutoFillBackground(true);

    // A profile without a storage name keeps nothing on disk: no cookies, cache or site data.
    // It belongs to the application, not the frame: a profile must outlive its pages, and the
    // frame's children go in the order they were made.
    profile_ = new QWebEngineProfile(&app);
    auto* page = new QWebEnginePage(profile_, frame);
    page->setBackgroundColor(QColor(QString::fromStdString(spec.background)));
    auto* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);

    auto* channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("api"), new AuthBridge(operations, channel));
    page->setWebChannel(channel);

    QFile channel_script(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!channel_script.open(QIODevice::ReadOnly))
        throw std::runtime_error("the web channel script is missing");
    QWebEngineScript shim;
    shim.setName(QStringLiteral("quibex-bridge"));
    shim.setSourceCode(QString::fromUtf8(channel_script.readAll()) +
                       QString::fromUtf8(BRIDGE_SHIM));
    shim.setInjectionPoint(QWebEngineScript::DocumentReady);
    shim.setWorldId(QWebEngineScript::MainWorld);
    shim.setRunsOnSubFrames(false);
    page->scripts().insert(shim);

    auto* view = new QWebEngineView(frame);
    view->setPage(page);
    view->setContextMenuPolicy(Qt::NoContextMenu);  // no "Inspect", no "Reload"
    view->setAcceptDrops(false);
    new ZoomGuard(view);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    frame->setFocusProxy(view);

    page->setHtml(QString::fromStdString(spec.html), QUrl(QStringLiteral("about:blank")));
    frame_ = frame;
    view_ = view;
    return *this;
}

void QtWebWindowHost::run() {
    if (!frame_)
        throw std::runtime_error("no window to show");
    frame_->show();
    frame_->raise();
    frame_->activateWindow();
    view_->setFocus(Qt::ActiveWindowFocusReason);
    QApplication::exec();
}

void QtWebWindowHost::call(const std::string& method,
                           const std::vector<nlohmann::ordered_json>& args) {
    const QString script = QString::fromStdString(page_script(method, args));
    QPointer<QWebEngineView> view = view_;
    QMetaObject::invokeMethod(
        qApp,
        [view, script] {
            if (view)
                view->page()->runJavaScript(script);
        },
        Qt::QueuedConnection);
}

void QtWebWindowHost::resize(int width, int height) {
    QPointer<WebWindowFrame> frame = frame_;
    QMetaObject::invokeMethod(
        qApp,
        [this, frame, width, height] {
            if (!frame)
                return;
            requested_ = {width, height};
            const WindowFit fit = fitted(frame, width, height);
            frame->setFixedSize(fit.client_width, fit.client_height);
        },
        Qt::QueuedConnection);
}

void QtWebWindowHost::center() {
    QPointer<WebWindowFrame> frame = frame_;
    QMetaObject::invokeMethod(
        qApp,
        [this, frame] {
            if (frame)
                place(frame, requested_.first, requested_.second);
        },
        Qt::QueuedConnection);
}

void QtWebWindowHost::destroy() {
    QPointer<WebWindowFrame> frame = frame_;
    if (!QCoreApplication::instance())
        return;
    QMetaObject::invokeMethod(
        qApp,
        [frame] {
            if (frame)
                frame->close();
        },
        Qt::QueuedConnection);
}

}  // namespace quibex

extern "C" __attribute__((visibility("default"))) quibex::WebWindowHost*
quibex_create_web_window_host() {
    try {
        return new quibex::QtWebWindowHost();
    } catch (...) {
        return nullptr;
    }
}
