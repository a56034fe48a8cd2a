#include "gui/qt/qt_tray_manager.h"

#include <QActionGroup>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>

#include "common/constants.h"
#include "common/path_text.h"
#include "gui/qt/qt_icon.h"
#include "gui/qt/status_notifier_item.h"
#include "gui/qt/tray_presence.h"
#include "logging/log.h"
#include "notifications/notification_service.h"
#include "platform/runtime_layout.h"
#include "ui/menu_callbacks.h"
#include "ui/menu_layout.h"
#include "ui/tray_status.h"

namespace quibex {

namespace {

QString qt_text(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Adds the entries to `menu`. Actions and radio groups belong to `owner`, submenus go to
// `submenus`: the caller drops them all at the next refill. A chosen action runs what `run`
// finds for its command id at that moment.
void fill_menu(QMenu* menu, const std::vector<MenuEntry>& entries, QObject* owner,
               std::vector<QMenu*>& submenus, const std::function<void(unsigned)>& run) {
    QActionGroup* radio_group = nullptr;
    for (const MenuEntry& entry : entries) {
        if (entry.is_separator) {
            menu->addSeparator();
            radio_group = nullptr;
            continue;
        }
        if (entry.is_submenu) {
            auto* sub = new QMenu(qt_text(entry.label));
            submenus.push_back(sub);
            fill_menu(sub, entry.entries, owner, submenus, run);
            menu->addMenu(sub);
            radio_group = nullptr;
            continue;
        }
        auto* action = new QAction(qt_text(entry.label), owner);
        if (entry.radio) {
            // Consecutive radio items form one exclusive group, drawn with round marks.
            if (radio_group == nullptr) {
                radio_group = new QActionGroup(owner);
                radio_group->setExclusive(true);
            }
            action->setCheckable(true);
            action->setActionGroup(radio_group);
            action->setChecked(entry.checked);
        } else {
            radio_group = nullptr;
        }
        action->setEnabled(entry.enabled);
        const unsigned id = entry.id;
        QObject::connect(action, &QAction::triggered, owner, [run, id] { run(id); });
        menu->addAction(action);
    }
}

// Gives the menu's actions the labels and marks of a menu of the same shape. QAction sends a
// change only for what differs, so an unchanged refresh reaches no host at all.
void relabel_menu(QMenu* menu, const std::vector<MenuEntry>& entries) {
    const QList<QAction*> actions = menu->actions();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        QAction* action = actions.at(static_cast<qsizetype>(i));
        const MenuEntry& entry = entries[i];
        if (entry.is_separator)
            continue;
        action->setText(qt_text(entry.label));
        if (entry.is_submenu)
            relabel_menu(action->menu(), entry.entries);
        else if (entry.radio)
            action->setChecked(entry.checked);
    }
}

}  // namespace

QtTrayManager::QtTrayManager() {
    if (QApplication::instance() == nullptr)
        throw std::runtime_error("the Qt application has not been created");
    QApplication::setQuitOnLastWindowClosed(false);
    host_ = new QObject();
}

QtTrayManager::~QtTrayManager() {
    item_.reset();
    delete icon_;
    delete menu_;
    for (QMenu* sub : submenus_)
        delete sub;
    delete host_;
}

void QtTrayManager::on_gui_thread(std::function<void()> work, bool always_queue) {
    if (!always_queue && QThread::currentThread() == host_->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(host_, std::move(work), Qt::QueuedConnection);
}

MenuItem QtTrayManager::create_menu_item(const std::string& label, std::function<void()> callback) {
    return guarded_menu_item(label, std::move(callback));
}

MenuItem QtTrayManager::create_radio_menu_item(const std::string& label,
                                               std::function<void()> callback,
                                               std::function<bool()> checked) {
    return guarded_radio_menu_item(label, std::move(callback), std::move(checked));
}

MenuItem QtTrayManager::create_submenu(const std::string& label, std::vector<MenuItem> items) {
    return submenu_item(label, std::move(items));
}

void QtTrayManager::install_menu(std::vector<MenuItem> items) {
    // A refresh from a background thread must not snatch the menu from under the user's
    // pointer: while it is open the new items wait until it closes.
    if (menu_->isVisible()) {
        pending_items_ = std::move(items);
        return;
    }
    // One menu object for the life of the icon, changed in place: a StatusNotifierItem host
    // reads the menu over D-Bus and caches it until the exported menu itself signals a change.
    // A new QMenu would be exported at the same path as a fresh menu, and the host would keep
    // showing the old one. A menu of the same shape only changes labels and marks (the host
    // gets ItemsPropertiesUpdated and keeps the item ids); another shape is refilled (it gets
    // LayoutUpdated).
    MenuLayout layout = layout_menu(items);
    if (entries_ != nullptr && same_shape(layout_.entries, layout.entries)) {
        relabel_menu(menu_, layout.entries);
        layout_ = std::move(layout);
        return;
    }
    menu_->clear();
    // The old entries may include the one whose action is running right now.
    if (entries_ != nullptr)
        entries_->deleteLater();
    for (QMenu* sub : submenus_)
        sub->deleteLater();
    submenus_.clear();
    entries_ = new QObject(host_);
    layout_ = std::move(layout);
    fill_menu(menu_, layout_.entries, entries_, submenus_, [this](unsigned id) {
        // A copy: the action may replace the layout while it runs.
        if (const std::function<void()> action = layout_.action_for(id))
            action();
    });
}

void QtTrayManager::create_tray_icon(const std::string& icon_path, const std::string& tooltip,
                                     std::vector<MenuItem> items) {
    on_gui_thread([this, icon_path, tooltip, items = std::move(items)]() mutable {
        icon_path_ = icon_path;
        tooltip_ = tooltip;
        menu_ = new QMenu();
        QObject::connect(menu_, &QMenu::aboutToHide, host_, [this] {
            if (!pending_items_)
                return;
            on_gui_thread(
                [this] {
                    if (!pending_items_)
                        return;
                    std::vector<MenuItem> waiting = std::move(*pending_items_);
                    pending_items_.reset();
                    install_menu(std::move(waiting));
                },
                true);
        });
        try {
            install_menu(std::move(items));
        } catch (const std::exception& e) {
            log::error("Failed creating tray menu: {}", e.what());
            install_menu({});
        }
        if (system_tray_present()) {
            show_icon();
            return;
        }
        // No panel yet (one often starts after us at login): the menu, picture and hover text
        // are kept up to date meanwhile, and the icon is made once a panel is there. A slow
        // pace: each look is a bus call and an X round trip.
        log::info("Waiting for a system tray to appear");
        auto* poll = new QTimer(host_);
        QObject::connect(poll, &QTimer::timeout, host_, [this, poll] {
            if (!system_tray_present())
                return;
            poll->stop();
            poll->deleteLater();
            log::info("A system tray appeared");
            show_icon();
        });
        poll->start(2000);
    });
}

void QtTrayManager::show_icon() {
    icon_ = new QSystemTrayIcon(load_tray_icon(icon_path_));
    icon_->setContextMenu(menu_);
    icon_->setToolTip(qt_text(tooltip_));
    // A left click opens the menu too: many panels never send a context-menu request.
    QObject::connect(icon_, &QSystemTrayIcon::activated, host_,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger && menu_ != nullptr)
                             menu_->popup(QCursor::pos());
                     });
    icon_->show();
    item_ = StatusNotifierItem::replace_qt_item(
        QString::fromUtf8(APP_NAME.data(), static_cast<qsizetype>(APP_NAME.size())),
        [this](bool context_menu) {
            // A host without a menu of its own asks the item to show it.
            if (context_menu && menu_ != nullptr)
                menu_->popup(QCursor::pos());
            else
                emit icon_->activated(QSystemTrayIcon::Trigger);
        });
    // A status set while no panel was there reaches the item now.
    if (item_ && !status_.empty())
        show_item_status(status_);
    log::info("Linux tray icon created");
}

void QtTrayManager::update_tooltip(const std::string& tooltip) {
    on_gui_thread([this, tooltip] {
        tooltip_ = tooltip;
        if (icon_ == nullptr)
            return;
        icon_->setToolTip(qt_text(tooltip));
        log::debug("Tooltip/title updated to: {}", tooltip);
    });
}

void QtTrayManager::update_icon(const std::string& icon_path) {
    on_gui_thread([this, icon_path] {
        icon_path_ = icon_path;
        if (icon_ == nullptr)
            return;
        try {
            icon_->setIcon(load_tray_icon(icon_path));
        } catch (const std::exception& e) {
            log::error("Icon update failed: {}", e.what());
        }
    });
}

void QtTrayManager::show_item_status(const std::string& status) {
    item_->show_status(qt_text(*tray_status_icon_name(status)), tray_status_needs_user(status));
}

void QtTrayManager::set_status(const std::string& status) {
    on_gui_thread([this, status] {
        if (menu_ == nullptr)
            return;
        try {
            const auto file = tray_status_icon(status);
            if (!file)
                return;
            // The item's status goes first: the host reads it again with the new picture.
            status_ = status;
            if (item_)
                show_item_status(status);
            update_icon(path_utf8(icon_image_file(*file)));
        } catch (const std::exception& e) {
            log::error("Failed setting status '{}': {}", status, e.what());
        }
    });
}

void QtTrayManager::show_notification(const std::string& title, const std::string& message) {
    get_notification_service().show_notification(title, message);
}

void QtTrayManager::run() {
    if (menu_ == nullptr) {
        log::error("Tray icon not initialized; cannot run");
        return;
    }
    log::info("Starting Linux tray icon loop");
    try {
        QApplication::exec();
    } catch (const std::exception& e) {
        log::error("Tray icon loop crashed: {}", e.what());
    }
}

void QtTrayManager::stop() {
    on_gui_thread(
        [this] {
            // Qt takes its item off the bus when the icon goes; ours goes first.
            item_.reset();
            if (icon_ != nullptr)
                icon_->hide();
            QApplication::quit();
        },
        true);
}

void QtTrayManager::update_menu(std::vector<MenuItem> items) {
    on_gui_thread(
        [this, items = std::move(items)]() mutable {
            if (menu_ == nullptr) {
                log::debug("update_menu called before icon initialized");
                return;
            }
            try {
                install_menu(std::move(items));
            } catch (const std::exception& e) {
                log::error("Failed to update menu: {}", e.what());
            }
        },
        true);
}

}  // namespace quibex
