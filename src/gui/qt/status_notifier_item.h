#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace quibex {

// One picture of an item as StatusNotifierItem hosts read it: ARGB32 in network byte order.
struct SniPixmap {
    int width = 0;
    int height = 0;
    QByteArray data;
};
using SniPixmaps = QList<SniPixmap>;

struct SniToolTip {
    QString icon_name;
    SniPixmaps pixmaps;
    QString title;
    QString description;
};

// The tray's item on a StatusNotifierItem desktop (KDE Plasma, GNOME with AppIndicator, the
// Wayland panels), exported in place of Qt's own: Qt's item always says "Active" and offers no
// way to ask for the user's attention, and its hover text has no title of its own. Everything
// else (the picture, its theme name, the menu at /MenuBar) is read from Qt's item, which keeps
// drawing and exporting the menu.
class StatusNotifierItem final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ window_id)
    Q_PROPERTY(QString IconThemePath READ icon_theme_path)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(bool ItemIsMenu READ item_is_menu)
    Q_PROPERTY(QString IconName READ icon_name)
    Q_PROPERTY(quibex::SniPixmaps IconPixmap READ icon_pixmap)
    Q_PROPERTY(QString OverlayIconName READ overlay_icon_name)
    Q_PROPERTY(quibex::SniPixmaps OverlayIconPixmap READ overlay_icon_pixmap)
    Q_PROPERTY(QString AttentionIconName READ icon_name)
    Q_PROPERTY(quibex::SniPixmaps AttentionIconPixmap READ icon_pixmap)
    Q_PROPERTY(QString AttentionMovieName READ attention_movie_name)
    Q_PROPERTY(quibex::SniToolTip ToolTip READ tool_tip)

  public:
    // Takes the place of Qt's item on its bus connection, once Qt has exported it (after the
    // tray icon was shown). Nothing (a null pointer) where the tray is no such item: an XEmbed
    // tray, or no watcher on the bus. `activate` runs when the item is clicked (false) or the
    // host asks for its context menu (true).
    static std::unique_ptr<StatusNotifierItem> replace_qt_item(
        QString title, std::function<void(bool context_menu)> activate);
    ~StatusNotifierItem() override;

    // The picture's name in the icon theme, given to the host only where the theme has it (an
    // installed program: a host that cannot find the name may show no picture at all), and
    // "NeedsAttention" instead of "Active" while the user must act: hosts may then draw the
    // item so that it catches the eye.
    void show_status(const QString& theme_name, bool needs_attention);

    QString category() const;
    QString id() const;
    QString title() const { return title_; }
    QString status() const;
    int window_id() const { return 0; }
    QString icon_theme_path() const { return {}; }
    QDBusObjectPath menu() const;
    bool item_is_menu() const { return false; }
    QString icon_name() const;
    SniPixmaps icon_pixmap() const;
    QString overlay_icon_name() const { return {}; }
    SniPixmaps overlay_icon_pixmap() const { return {}; }
    QString attention_movie_name() const { return {}; }
    SniToolTip tool_tip() const;

  public slots:
    void ContextMenu(int x, int y);
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void Scroll(int delta, const QString& orientation);

  signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

  private:
    StatusNotifierItem(QString connection, QObject* qt_item, QString title,
                       std::function<void(bool)> activate);

    QString connection_;
    QObject* qt_item_;
    QString title_;
    std::function<void(bool)> activate_;
    bool needs_attention_ = false;
    QString theme_name_;
};

}  // namespace quibex

Q_DECLARE_METATYPE(quibex::SniPixmap)
Q_DECLARE_METATYPE(quibex::SniPixmaps)
Q_DECLARE_METATYPE(quibex::SniToolTip)
