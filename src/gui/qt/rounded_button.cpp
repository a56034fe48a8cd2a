#include "gui/qt/rounded_button.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "gui/qt/qt_color.h"
#include "ui/rounded_button_size.h"

namespace quibex {

RoundedButton::RoundedButton(const QString& label, design::ButtonRole role,
                             const design::Palette& palette, QWidget* parent)
    : QAbstractButton(parent), role_(role), palette_(palette) {
    setText(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFont(qt_font(font(), design::BUTTON));
}

QSize RoundedButton::sizeHint() const {
    const double width = rounded_button_width(text().toStdString());
    // The estimate is for a 10 pt face; a wider label on this system still fits.
    const int measured = fontMetrics().horizontalAdvance(text()) + 2 * 18;
    return {std::max(static_cast<int>(std::ceil(width)), measured), ROUNDED_BUTTON_HEIGHT};
}

void RoundedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const design::ButtonColours colours = design::button_colours(palette_, role_, isEnabled());
    // Half a pixel in, so that a 1 px edge falls on whole pixels.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = std::min<double>(design::RADIUS_CONTROL, area.height() / 2);
    painter.setPen(colours.edged ? QPen(qt_rgb(colours.edge), 1) : QPen(Qt::NoPen));
    painter.setBrush(qt_rgb(colours.fill));
    painter.drawRoundedRect(area, radius, radius);
    if (hasFocus() && isEnabled()) {
        // The focus ring in the label's colour, inside the edge: it contrasts with the fill as
        // the label does, on every role and in both themes.
        const double inset = design::FOCUS_OFFSET + design::FOCUS_WIDTH / 2.0;
        painter.setPen(QPen(qt_rgb(colours.label), design::FOCUS_WIDTH));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area.adjusted(inset, inset, -inset, -inset), radius - inset,
                                radius - inset);
    }
    painter.setPen(qt_rgb(colours.label));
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
