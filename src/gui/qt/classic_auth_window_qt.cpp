#include "gui/qt/classic_auth_window_qt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <iostream>

#include "common/path_text.h"
#include "gui/qt/qt_application.h"
#include "gui/qt/qt_color.h"
#include "gui/qt/qt_icon.h"
#include "gui/qt/rounded_button.h"
#include "platform/runtime_layout.h"
#include "ui/auth/auth_window_api.h"
#include "ui/auth/classic_auth_model.h"
#include "ui/dark_theme.h"

namespace quibex {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QString css(std::uint32_t value) {
    return qt_rgb(value).name();
}

// The window draws what the model describes and hands every input to it; nothing else.
class ClassicAuthWidget final : public QWidget {
  public:
    explicit ClassicAuthWidget(ClassicAuthModel& model) : model_(model) {
        setFixedSize(ClassicAuthModel::WIDTH, ClassicAuthModel::HEIGHT);
        setFocusPolicy(Qt::StrongFocus);
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, qt_rgb(dark_theme::WINDOW_BACKGROUND));
        palette.setColor(QPalette::WindowText, qt_rgb(dark_theme::TEXT));
        setPalette(palette);
        const QString icon_path = qs(path_utf8(icon_image_file("icon_idle.png")));
        setWindowIcon(load_tray_icon(icon_path.toStdString()));

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(32, 28, 32, 24);
        layout->setSpacing(0);

        auto* brand_row = new QHBoxLayout();
        brand_row->setSpacing(10);
        auto* logo = new QLabel(this);
        logo->setPixmap(windowIcon().pixmap(28, 28));
        brand_ = new QLabel(this);
        brand_->setStyleSheet(
            QStringLiteral("color: %1; font-weight: 600;").arg(css(dark_theme::NOTES_TEXT)));
        brand_row->addWidget(logo);
        brand_row->addWidget(brand_);
        brand_row->addStretch();
        layout->addLayout(brand_row);
        layout->addSpacing(22);

        title_ = new QLabel(this);
        QFont title_font = font();
        title_font.setPointSize(16);
        title_font.setBold(true);
        title_->setFont(title_font);
        title_->setWordWrap(true);
        layout->addWidget(title_);
        layout->addSpacing(10);

        message_ = new QLabel(this);
        QFont message_font = font();
        message_font.setPointSizeF(font().pointSizeF() + 1);
        message_->setFont(message_font);
        message_->setWordWrap(true);
        message_->setTextFormat(Qt::PlainText);
        message_->setStyleSheet(
            QStringLiteral("color: %1; line-height: 140%;").arg(css(dark_theme::NOTES_TEXT)));
        layout->addWidget(message_);
        layout->addSpacing(18);

        field_label_ = new QLabel(this);
        field_label_->setStyleSheet(
            QStringLiteral("color: %1; font-weight: 600;").arg(css(dark_theme::TEXT)));
        layout->addWidget(field_label_);
        layout->addSpacing(6);
        field_ = new QLineEdit(this);
        field_->setMinimumHeight(36);
        field_->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px "
                                             "solid %3; border-radius: 8px; padding: 0 10px; "
                                             "selection-background-color: %4; }"
                                             "QLineEdit:focus { border: 2px solid %4; }")
                                  .arg(css(dark_theme::BOX_BACKGROUND), css(dark_theme::TEXT),
                                       css(dark_theme::LATER), css(dark_theme::ACCENT)));
        field_label_->setBuddy(field_);
        layout->addWidget(field_);

        countdown_ = new QLabel(this);
        countdown_->setStyleSheet(
            QStringLiteral("color: %1; font-weight: 600;").arg(css(dark_theme::TEXT)));
        layout->addWidget(countdown_);
        layout->addSpacing(10);

        status_ = new QLabel(this);
        status_->setWordWrap(true);
        status_->setTextFormat(Qt::PlainText);
        status_->setStyleSheet(QStringLiteral("color: %1;").arg(css(dark_theme::NOTES_TEXT)));
        layout->addWidget(status_);
        error_ = new QLabel(this);
        error_->setWordWrap(true);
        error_->setTextFormat(Qt::PlainText);
        error_->setStyleSheet(
            QStringLiteral("color: %1;").arg(css(dark_theme::WARNING_TITLE_TEXT)));
        layout->addWidget(error_);
        links_ = new QHBoxLayout();
        links_->setContentsMargins(0, 6, 0, 0);
        layout->addLayout(links_);
        layout->addStretch();

        buttons_ = new QHBoxLayout();
        buttons_->setSpacing(10);
        layout->addLayout(buttons_);

        // Window-wide keys: the line edit claims neither, so they work from the field too.
        for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
            auto* shortcut = new QShortcut(QKeySequence(key), this);
            connect(shortcut, &QShortcut::activated, this, [this] { on_return(); });
        }
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        connect(escape, &QShortcut::activated, this, [this] { model_.press_escape(); });

        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] { model_.tick(); });
        timer->start(1000);
    }

    void render() {
        const ClassicAuthScreen s = model_.screen();
        if (s.closed) {
            closing_by_program_ = true;
            close();
            return;
        }
        setWindowTitle(qs(model_.window_title()));
        brand_->setText(qs(model_.window_title().substr(0, model_.window_title().find(" - "))));
        title_->setText(qs(s.title));
        message_->setText(qs(s.message));
        field_label_->setVisible(s.address_field);
        field_->setVisible(s.address_field);
        field_label_->setText(qs(s.address_label));
        countdown_->setVisible(!s.countdown.empty());
        countdown_->setText(qs(s.countdown));
        status_->setVisible(!s.status.empty());
        status_->setText(qs(s.status));
        error_->setVisible(!s.error.empty());
        error_->setText(qs(s.error));
        field_->setEnabled(s.buttons.empty() || s.buttons.front().enabled);

        const bool new_screen = s.name != screen_;
        screen_ = s.name;
        render_buttons(s, new_screen);
        if (new_screen) {
            if (s.address_field) {
                field_->setText(qs(s.address));
                field_->setFocus();
                field_->selectAll();
            } else if (primary_ != nullptr && s.name != "waiting") {
                primary_->setFocus();
            } else {
                // Keys reach the window; Tab leads to the buttons.
                setFocus();
            }
        }
    }

  protected:
    void closeEvent(QCloseEvent* event) override {
        // Closed by its frame: the api abandons what runs; a close it asked for is its own.
        if (!closing_by_program_)
            model_.window_closed();
        event->accept();
        emit_closed();
    }

  private:
    void emit_closed() {
        if (on_closed)
            on_closed();
    }

    void on_return() {
        auto* focused = dynamic_cast<QAbstractButton*>(QApplication::focusWidget());
        if (focused != nullptr && focused->window() == this) {
            focused->click();
            return;
        }
        model_.press_return(field_->text().toStdString());
    }

    void render_buttons(const ClassicAuthScreen& s, bool new_screen) {
        std::vector<std::string> ids;
        for (const auto& b : s.buttons)
            ids.push_back(b.id);
        if (new_screen || ids != button_ids_) {
            for (QBoxLayout* row : {buttons_, links_}) {
                while (QLayoutItem* item = row->takeAt(0)) {
                    delete item->widget();
                    delete item;
                }
            }
            buttons_->addStretch();
            button_widgets_.assign(s.buttons.size(), nullptr);
            primary_ = nullptr;
            // Links below the text; buttons at the bottom right, the primary one last.
            for (std::size_t i = 0; i < s.buttons.size(); ++i) {
                const auto& b = s.buttons[i];
                QAbstractButton* button = nullptr;
                if (b.link) {
                    auto* link = new QPushButton(qs(b.label), this);
                    link->setFlat(true);
                    link->setCursor(Qt::PointingHandCursor);
                    link->setStyleSheet(
                        QStringLiteral("QPushButton { color: %1; border: none; padding: 2px 0; "
                                       "text-align: left; font-weight: 600; }"
                                       "QPushButton:focus { text-decoration: underline; }"
                                       "QPushButton:disabled { color: %2; }")
                            .arg(css(dark_theme::ACCENT), css(dark_theme::DISABLED_TEXT)));
                    links_->addWidget(link);
                    button = link;
                } else {
                    auto* rounded = new RoundedButton(
                        qs(b.label), qt_rgb(b.primary ? dark_theme::ACCENT : dark_theme::LATER),
                        this);
                    if (b.primary)
                        primary_ = rounded;
                    button = rounded;
                }
                const std::string id = b.id;
                connect(button, &QAbstractButton::clicked, this,
                        [this, id] { model_.press(id, field_->text().toStdString()); });
                button_widgets_[i] = button;
            }
            links_->addStretch();
            // Secondary buttons first, so that the primary one ends the row at the right.
            for (std::size_t i = s.buttons.size(); i-- > 0;)
                if (!s.buttons[i].link && !s.buttons[i].primary)
                    buttons_->addWidget(button_widgets_[i]);
            if (primary_ != nullptr)
                buttons_->addWidget(primary_);
            button_ids_ = ids;
        }
        for (std::size_t i = 0; i < s.buttons.size(); ++i) {
            QAbstractButton* button = button_widgets_[i];
            const bool was_enabled = button->isEnabled();
            button->setText(qs(s.buttons[i].label));
            button->setEnabled(s.buttons[i].enabled);
            if (auto* rounded = dynamic_cast<RoundedButton*>(button))
                rounded->setFixedSize(rounded->sizeHint());
            // Enabling a button gives it the focus, as in the update window.
            if (!was_enabled && s.buttons[i].enabled && !s.address_field && s.buttons[i].primary &&
                s.name != "waiting")
                button->setFocus();
        }
    }

  public:
    std::function<void()> on_closed;

  private:
    ClassicAuthModel& model_;
    QLabel* brand_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* field_label_ = nullptr;
    QLineEdit* field_ = nullptr;
    QLabel* countdown_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* error_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;
    QHBoxLayout* links_ = nullptr;
    std::vector<QAbstractButton*> button_widgets_;
    RoundedButton* primary_ = nullptr;
    std::vector<std::string> button_ids_;
    std::string screen_;
    bool closing_by_program_ = false;
};

}  // namespace

int run_qt_classic_auth_window(AuthWindowApi::Options options) {
    const std::string mode = options.mode;
    if (const auto problem = ensure_qt_application()) {
        std::cerr << "The " << (mode == "signout" ? "sign-out" : "sign-in")
                  << " window cannot be shown: " << *problem << ".\nUse 'vorsel-quibex "
                  << (mode == "signout" ? "--sign-out" : "--sign-in <e-mail address>")
                  << "' in a terminal instead." << std::endl;
        return 2;
    }
    // Network threads may still report to the model while the process ends (it does not wait
    // for them), so the model is never freed; the window only lives for this call.
    auto* model = new ClassicAuthModel();
    auto api = std::make_shared<AuthWindowApi>(options);

    ClassicAuthWidget window(*model);
    QEventLoop loop;
    window.on_closed = [&loop] { loop.quit(); };
    // Changes arrive on any thread; the window is drawn on the GUI thread, if it still exists.
    model->connect(api.get(), [guard = QPointer<ClassicAuthWidget>(&window)] {
        QMetaObject::invokeMethod(
            qApp,
            [guard] {
                if (guard)
                    guard->render();
            },
            Qt::QueuedConnection);
    });
    api->attach(model);
    // The classic window has no page to load: it is ready at once and gets its texts.
    api->ready();
    window.render();

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window.move(area.center() - window.rect().center());
    }
    window.show();
    window.raise();
    window.activateWindow();
    loop.exec();
    return api->exit_code();
}

}  // namespace quibex
