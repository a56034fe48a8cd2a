#pragma once

#include <QAbstractButton>
#include <QColor>

namespace quibex {

// A button of the dark look, drawn by us: a rounded rectangle in its own colour with a white
// label, grey when disabled, and a ring around it while it has the keyboard focus. Its width
// follows the label (rounded_button_width). Space and Return press it.
class RoundedButton final : public QAbstractButton {
  public:
    RoundedButton(const QString& label, QColor fill, QWidget* parent = nullptr);

    void set_fill(QColor fill);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QColor fill_;
};

}  // namespace quibex
