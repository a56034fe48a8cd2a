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
#include <QScrollArea>
#include <QScrollBar>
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
#include "ui/auth/classic_auth_layout.h"
#include "ui/auth/classic_auth_model.h"
#include "ui/auth/dark_preference.h"
#include "ui/design/design_values.h"
#include "ui/window_fit.h"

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
    ClassicAuthWidget(ClassicAuthModel& model, const design::Palette& colours)
        : model_(model), colours_(colours) {
        setFixedSize(ClassicAuthModel::WIDTH, ClassicAuthModel::HEIGHT);
        // The window takes the keyboard only when told to (the waiting screen, so that Tab then
        // leads to the buttons); as a stop of its own, Tab would pass through it with no
        // control showing where the keyboard is.
        setFocusPolicy(Qt::NoFocus);
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, qt_rgb(colours_.background));
        palette.setColor(QPalette::WindowText, qt_rgb(colours_.text));
        setPalette(palette);
        setFont(qt_font(font(), design::BODY));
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
        brand_->setFont(qt_font(font(), design::BODY_STRONG));
        brand_->setStyleSheet(QStringLiteral("color: %1;").arg(css(colours_.muted)));
        brand_row->addWidget(logo);
        brand_row->addWidget(brand_);
        brand_row->addStretch();
        layout->addLayout(brand_row);
        layout->addSpacing(22);

        title_ = new QLabel(this);
        title_->setFont(qt_font(font(), design::TITLE));
        title_->setWordWrap(true);
        layout->addWidget(title_);
        layout->addSpacing(10);

        message_ = new QLabel(this);
        message_->setFont(qt_font(font(), design::BODY));
        message_->setWordWrap(true);
        message_->setTextFormat(Qt::PlainText);
        message_->setStyleSheet(QStringLiteral("color: %1;").arg(css(colours_.muted)));
        layout->addWidget(message_);
        layout->addSpacing(18);

        field_label_ = new QLabel(this);
        field_label_->setFont(qt_font(font(), design::LABEL));
        field_label_->setStyleSheet(QStringLiteral("color: %1;").arg(css(colours_.text)));
        layout->addWidget(field_label_);
        layout->addSpacing(6);
        field_ = new QLineEdit(this);
        field_->setMinimumHeight(design::COMPACT_CONTROL_HEIGHT);
        field_->setFont(qt_font(font(), design::BODY));
        // The focus border is 2 px and the resting one 1 px: the padding takes up the
        // difference so that the text does not move.
        style_field(false);
        field_label_->setBuddy(field_);
        layout->addWidget(field_);

        countdown_ = new QLabel(this);
        countdown_->setFont(qt_font(font(), design::LABEL));
        countdown_->setStyleSheet(QStringLiteral("color: %1;").arg(css(colours_.text)));
        layout->addWidget(countdown_);
        layout->addSpacing(10);

        status_ = new QLabel(this);
        status_->setWordWrap(true);
        status_->setTextFormat(Qt::PlainText);
        status_->setFont(qt_font(font(), design::SMALL));
        status_->setStyleSheet(QStringLiteral("color: %1;").arg(css(colours_.muted)));
        layout->addWidget(status_);
        error_ = new QLabel(this);
        error_->setWordWrap(true);
        error_->setTextFormat(Qt::PlainText);
        error_->setFont(qt_font(font(), design::SMALL));
        error_->setStyleSheet(QStringLiteral("color: %1;").arg(css(colours_.danger)));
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
            window()->close();
            return;
        }
        setWindowTitle(qs(model_.window_title()));
        window()->setWindowTitle(windowTitle());
        brand_->setText(qs(model_.window_title().substr(0, model_.window_title().find(" - "))));
        title_->setText(qs(s.title));
        title_->setStyleSheet(
            QStringLiteral("color: %1;").arg(css(s.expired ? colours_.danger : colours_.text)));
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
        if (const bool refused = s.address_field && !s.error.empty(); refused != field_refused_) {
            field_refused_ = refused;
            style_field(refused);
        }
        // While a request runs the field is disabled, and Qt hands the keyboard on to Cancel.
        // When the field comes back (the address was refused), it takes the keyboard again:
        // left on Cancel, the corrected address would go nowhere and Return would cancel.
        const bool field_enabled = s.buttons.empty() || s.buttons.front().enabled;
        const bool field_back = s.address_field && field_enabled && !field_->isEnabled();
        field_->setEnabled(field_enabled);

        const bool new_screen = s.name != screen_;
        screen_ = s.name;
        render_buttons(s, new_screen);
        if (field_back && !new_screen)
            field_->setFocus();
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

    // The top-level window is closing (its frame's button, or close() from render()).
    void frame_closing(QCloseEvent* event) {
        // Closed by its frame: the api abandons what runs; a close it asked for is its own.
        if (!closing_by_program_)
            model_.window_closed();
        event->accept();
        emit_closed();
    }

  private:
    // A refused address keeps a red edge, focused or not, until the next try.
    void style_field(bool refused) {
        const std::uint32_t edge = refused ? colours_.danger : colours_.field_line;
        const std::uint32_t focus_edge = refused ? colours_.danger : colours_.focus;
        field_->setStyleSheet(
            QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                           "border-radius: %5px; padding: 0 10px; "
                           "selection-background-color: %4; selection-color: %6; }"
                           "QLineEdit:focus { border: 2px solid %7; padding: 0 9px; }")
                .arg(css(colours_.field), css(colours_.text), css(edge), css(colours_.focus),
                     QString::number(design::RADIUS_CONTROL), css(colours_.on_accent),
                     css(focus_edge)));
    }

    void emit_closed() {
        if (on_closed)
            on_closed();
    }

    void on_return() {
        auto* focused = dynamic_cast<QAbstractButton*>(QApplication::focusWidget());
        if (focused != nullptr && focused->window() == window()) {
            focused->click();
            return;
        }
        model_.press_return(field_->text().toStdString());
    }

    void render_buttons(const ClassicAuthScreen& s, bool new_screen) {
        // A button that changes rank (a new link once the old one has expired) is made anew.
        std::vector<std::string> ids;
        for (const auto& b : s.buttons)
            ids.push_back(b.id + (b.primary ? "*" : ""));
        if (new_screen || ids != button_ids_) {
            const bool rebuilt_in_place = !new_screen && !button_ids_.empty();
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
                    link->setFont(qt_font(font(), design::LABEL));
                    link->setStyleSheet(
                        QStringLiteral("QPushButton { color: %1; border: none; padding: 2px 0; "
                                       "text-align: left; }"
                                       "QPushButton:focus { text-decoration: underline; }"
                                       "QPushButton:disabled { color: %2; }")
                            .arg(css(colours_.accent), css(colours_.disabled_text)));
                    links_->addWidget(link);
                    button = link;
                } else {
                    auto* rounded = new RoundedButton(
                        qs(b.label),
                        b.primary ? design::ButtonRole::primary : design::ButtonRole::secondary,
                        colours_, this);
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
            // The row and the keyboard's Tab both follow the order the buttons stand in.
            QWidget* previous = field_;
            for (const std::size_t i : visual_button_order(s)) {
                if (!s.buttons[i].link)
                    buttons_->addWidget(button_widgets_[i]);
                setTabOrder(previous, button_widgets_[i]);
                previous = button_widgets_[i];
            }
            button_ids_ = ids;
            // The expired link's new primary button takes the keyboard, as on the web page.
            if (rebuilt_in_place && primary_ != nullptr)
                primary_->setFocus();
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
    const design::Palette& colours_;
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
    bool field_refused_ = false;
};

// The top-level window around the content; its close reaches the content.
class ClassicFrame final : public QScrollArea {
  public:
    std::function<void(QCloseEvent*)> on_close;

  protected:
    void closeEvent(QCloseEvent* event) override {
        if (on_close)
            on_close(event);
        else
            event->accept();
    }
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

    const design::Palette& colours =
        design::palette(prefers_dark() ? design::Theme::dark : design::Theme::light);
    // The window is a scroll area around the content: on a screen too small for the content
    // (a high scale on a small monitor) it shrinks and scrolls instead of running off-screen.
    ClassicFrame frame;
    auto* window = new ClassicAuthWidget(*model, colours);
    frame.setWidget(window);
    frame.setFrameShape(QFrame::NoFrame);
    frame.setAlignment(Qt::AlignCenter);
    QPalette frame_palette = frame.palette();
    frame_palette.setColor(QPalette::Window, qt_rgb(colours.background));
    frame.setPalette(frame_palette);
    frame.setBackgroundRole(QPalette::Window);
    frame.setFocusProxy(window);
    frame.on_close = [window](QCloseEvent* event) { window->frame_closing(event); };
    QEventLoop loop;
    window->on_closed = [&loop, &frame] {
        frame.hide();
        loop.quit();
    };
    // Changes arrive on any thread; the window is drawn on the GUI thread, if it still exists.
    model->connect(api.get(), [guard = QPointer<ClassicAuthWidget>(window)] {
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
    window->render();
    frame.setWindowTitle(window->windowTitle());
    frame.setWindowIcon(window->windowIcon());

    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const WindowFit fit = fit_to_work_area(ClassicAuthModel::WIDTH, ClassicAuthModel::HEIGHT, {},
                                           {area.x(), area.y(), area.width(), area.height()},
                                           frame.verticalScrollBar()->sizeHint().width());
    frame.setFixedSize(fit.client_width, fit.client_height);
    frame.move(fit.outer.x, fit.outer.y);
    frame.show();
    frame.raise();
    frame.activateWindow();
    loop.exec();
    return api->exit_code();
}

}  // namespace quibex
