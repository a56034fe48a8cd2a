#pragma once

#include <QAbstractButton>
#include <QColor>

#include "ui/design/design_values.h"

namespace quibex {

// A button of the desktop windows, drawn by us: a rounded rectangle in the colours of its role
// (design::button_colours), greyed while disabled, and a ring in its label's colour inside the
// edge while it has the keyboard focus. Its width follows the label (rounded_button_width).
// Space and Return press it.
class RoundedButton final : public QAbstractButton {
  public:
    RoundedButton(const QString& label, design::ButtonRole role, const design::Palette& palette,
                  QWidget* parent = nullptr);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    design::ButtonRole role_;
    const design::Palette& palette_;
};

}  // namespace quibex
