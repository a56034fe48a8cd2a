#include "gui/qt/rounded_button.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "gui/qt/qt_color.h"
#include "ui/dark_theme.h"
#include "ui/rounded_button_size.h"

namespace quibex {

RoundedButton::RoundedButton(const QString& label, QColor fill, QWidget* parent)
    : QAbstractButton(parent), fill_(fill) {
    setText(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    QFont font = this->font();
    font.setBold(true);
    setFont(font);
}

void RoundedButton::set_fill(QColor fill) {
    fill_ = fill;
    update();
}

QSize RoundedButton::sizeHint() const {
    const double width = rounded_button_width(text().toStdString());
    // The estimate is for the look's 10 pt face; a wider label on this system still fits.
    const int measured = fontMetrics().horizontalAdvance(text()) + 2 * 18;
    return {std::max(static_cast<int>(std::ceil(width)), measured), ROUNDED_BUTTON_HEIGHT};
}

void RoundedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(2, 2, -2, -2);
    const double radius = std::min<double>(dark_theme::BUTTON_RADIUS, area.height() / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isEnabled() ? fill_ : qt_rgb(dark_theme::DISABLED_FILL));
    painter.drawRoundedRect(area, radius, radius);
    if (hasFocus() && isEnabled()) {
        // The focus ring: visible on every fill, outside the shape so the label stays clear.
        QPen ring(QColor(255, 255, 255, 200), 1.5);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }
    painter.setPen(isEnabled() ? qt_rgb(dark_theme::TEXT) : qt_rgb(dark_theme::DISABLED_TEXT));
    painter.drawText(area, Qt::AlignCenter, text());
}

void RoundedButton::keyPressEvent(QKeyEvent* event) {
    if (isEnabled() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                        event->key() == Qt::Key_Space)) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

}  // namespace quibex
