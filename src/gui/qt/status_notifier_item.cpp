/*
 * Puts an item of our own on the bus where Qt exported its tray item, so that the panel reads and
 * clicks ours. replace_qt_item finds Qt's object, frees its path and registers ours there. The
 * getters behind the exported properties mostly read Qt's item at the moment the host asks; only
 * the title, the theme name and the attention flag are held here. A signal tells the host that a
 * property is worth reading again. The stream operators turn the picture and hover text structures
 * into bus types.
 */
#include "gui/qt/status_notifier_item.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QImage>
#include <QStandardPaths>
#include <QVariant>
#include <QtEndian>

#include "logging/log.h"

namespace quibex {

// The order of the fields is the wire format: two integers and a byte array, (iiay) on the bus.
// Changing it here or in the struct's reader alone breaks the exchange.
QDBusArgument& operator<<(QDBusArgument& out, const SniPixmap& pixmap) {
    out.beginStructure();
    out << pixmap.width << pixmap.height << pixmap.data;
    out.endStructure();
    return out;
}

// The item only sends pictures, but qDBusRegisterMetaType needs both directions to exist.
const QDBusArgument& operator>>(const QDBusArgument& in, SniPixmap& pixmap) {
    in.beginStructure();
    in >> pixmap.width >> pixmap.height >> pixmap.data;
    in.endStructure();
    return in;
}

// Goes out as (sa(iiay)ss): the picture list in the middle is written by Qt's list operator, which
// uses the one for SniPixmap above.
QDBusArgument& operator<<(QDBusArgument& out, const SniToolTip& tip) {
    out.beginStructure();
    out << tip.icon_name << tip.pixmaps << tip.title << tip.description;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, SniToolTip& tip) {
    in.beginStructure();
    in >> tip.icon_name >> tip.pixmaps >> tip.title >> tip.description;
    in.endStructure();
    return in;
}

namespace {

constexpr const char* ITEM_PATH = "/StatusNotifierItem";

// Offers the icon in several sizes for the host to choose from. An empty icon gives an empty list.
// Width and height come from the image, as an icon may yield another size than the one asked for.
SniPixmaps pixmaps_of(const QIcon& icon) {
    SniPixmaps out;
    for (const int side : {16, 22, 32, 48, 64}) {
        QImage image = icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull())
            continue;
        SniPixmap pixmap{image.width(), image.height(), {}};
        // An ARGB32 row has no padding, so the loop can run over all pixels as one block: 22 by 22
        // makes 484 pixels in 1936 bytes.
        pixmap.data.resize(static_cast<qsizetype>(image.sizeInBytes()));
        // ARGB32 is a native-endian 32-bit value; the protocol wants its bytes big-endian.
        const auto* pixels = reinterpret_cast<const quint32*>(image.constBits());
        auto* target = reinterpret_cast<quint32*>(pixmap.data.data());
        for (qsizetype i = 0; i < static_cast<qsizetype>(image.width()) * image.height(); ++i)
            target[i] = qToBigEndian(pixels[i]);
        out.push_back(std::move(pixmap));
    }
    return out;
}

}  // namespace

// Qt's item is a bare pointer and not owned, so it must outlive this object. Its class is private
// to Qt, hence the SIGNAL strings, which are matched at run time.
StatusNotifierItem::StatusNotifierItem(QString connection, QObject* qt_item, QString title,
                                       std::function<void(bool)> activate)
    : connection_(std::move(connection)),
      qt_item_(qt_item),
      title_(std::move(title)),
      activate_(std::move(activate)) {
    // Qt's item says when its picture or hover text changed; the host hears it from us.
    connect(qt_item_, SIGNAL(iconChanged()), this, SIGNAL(NewIcon()));
    // The attention picture is served by the same getters as the normal one, so both change
    // together.
    connect(qt_item_, SIGNAL(iconChanged()), this, SIGNAL(NewAttentionIcon()));
    connect(qt_item_, SIGNAL(tooltipChanged()), this, SIGNAL(NewToolTip()));
}

// A QDBusConnection built from a name refers to the connection already open under it; no new one
// is made.
StatusNotifierItem::~StatusNotifierItem() {
    QDBusConnection(connection_).unregisterObject(ITEM_PATH);
}

std::unique_ptr<StatusNotifierItem> StatusNotifierItem::replace_qt_item(
    QString title, std::function<void(bool)> activate) {
    // Runs once per process, and before registerObject below: Qt can only export properties of
    // these types when it knows how to stream them.
    static const bool registered = [] {
        qDBusRegisterMetaType<SniPixmap>();
        qDBusRegisterMetaType<SniPixmaps>();
        qDBusRegisterMetaType<SniToolTip>();
        return true;
    }();
    (void)registered;
    // Qt exports a tray icon's item on a bus connection named after the process and the icon's
    // number (older versions: on the shared session connection). The number counts every item
    // made, the one made to ask whether a tray exists among them.
    QString name;
    QObject* qt_item = nullptr;
    // Number 0 tries the shared session connection, 1 to 8 try names like
    // org.kde.StatusNotifierItem-4242-2. The loop stops at the first match, so name still belongs
    // to the found item afterwards.
    for (int number = 0; number <= 8 && qt_item == nullptr; ++number) {
        name = number == 0 ? QDBusConnection::sessionBus().name()
                           : QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(number);
        QDBusConnection candidate(name);
        QObject* found =
            candidate.isConnected() ? candidate.objectRegisteredAt(ITEM_PATH) : nullptr;
        // The class can only be told by its name. An item of ours already at the path does not
        // match.
        if (found != nullptr && QByteArray(found->metaObject()->className()) == "QDBusTrayIcon")
            qt_item = found;
    }
    if (qt_item == nullptr)
        return nullptr;
    QDBusConnection connection(name);
    std::unique_ptr<StatusNotifierItem> item(
        new StatusNotifierItem(name, qt_item, std::move(title), std::move(activate)));
    // A path holds one object at a time, so Qt's must leave before ours can be registered.
    connection.unregisterObject(ITEM_PATH);
    if (!connection.registerObject(ITEM_PATH, item.get(),
                                   QDBusConnection::ExportAllProperties |
                                       QDBusConnection::ExportAllSlots |
                                       QDBusConnection::ExportAllSignals)) {
        // Qt's item goes back, so that the host still has one.
        connection.registerObject(ITEM_PATH, qt_item, QDBusConnection::ExportAdaptors);
        log::warning("The tray's item could not be exported; the panel shows Qt's own");
        return nullptr;
    }
    log::debug("Tray item exported with its status on {}", name.toStdString());
    return item;
}

void StatusNotifierItem::show_status(const QString& theme_name, bool needs_attention) {
    // A theme name is only passed on when its SVG lies in one of the system's data directories.
    // Otherwise the name stays empty and icon_name falls back to Qt's.
    const QString file = QStringLiteral("icons/hicolor/scalable/status/%1.svg").arg(theme_name);
    const QString name = QStandardPaths::locate(QStandardPaths::GenericDataLocation, file).isEmpty()
                             ? QString()
                             : theme_name;
    // Signals go out on a real change only, and after the member is set, since the host's next
    // read must see the new value.
    if (name != theme_name_) {
        theme_name_ = name;
        emit NewIcon();
        emit NewAttentionIcon();
    }
    if (needs_attention != needs_attention_) {
        needs_attention_ = needs_attention;
        emit NewStatus(status());
    }
}

QString StatusNotifierItem::category() const {
    return qt_item_->property("category").toString();
}

QString StatusNotifierItem::id() const {
    return QCoreApplication::applicationName();
}

QString StatusNotifierItem::status() const {
    return needs_attention_ ? QStringLiteral("NeedsAttention") : QStringLiteral("Active");
}

QDBusObjectPath StatusNotifierItem::menu() const {
    // Qt exports the menu there once the icon has one, which ours always has.
    return QDBusObjectPath(QStringLiteral("/MenuBar"));
}

QString StatusNotifierItem::icon_name() const {
    return theme_name_.isEmpty() ? qt_item_->property("iconName").toString() : theme_name_;
}

// Rendered anew at every read, so it always matches the picture Qt holds now.
SniPixmaps StatusNotifierItem::icon_pixmap() const {
    return pixmaps_of(qt_item_->property("icon").value<QIcon>());
}

SniToolTip StatusNotifierItem::tool_tip() const {
    // The hover text's first line is the program's name, the rest its state.
    const QString text = qt_item_->property("tooltip").toString();
    // "Quibex\nConnected" has its break at 6: the title is the first 6 characters, the description
    // starts at 7. Without a break, end is -1 and the whole text is the title.
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    SniToolTip tip;
    tip.icon_name = icon_name();
    tip.title = end < 0 ? text : text.left(end);
    tip.description = end < 0 ? QString() : text.mid(end + 1);
    // Reached with no hover text or an empty first line.
    if (tip.title.isEmpty())
        tip.title = title_;
    return tip;
}

// The host sends the click's position, which the callback does not get. Calling an empty
// std::function would throw, hence the test here and in Activate.
void StatusNotifierItem::ContextMenu(int, int) {
    if (activate_)
        activate_(true);
}

void StatusNotifierItem::Activate(int, int) {
    if (activate_)
        activate_(false);
}

// This and Scroll do nothing, but they are exported, so a host that calls them gets a normal reply
// instead of an unknown-method error.
void StatusNotifierItem::SecondaryActivate(int, int) {}

void StatusNotifierItem::Scroll(int, const QString&) {}

}  // namespace quibex
