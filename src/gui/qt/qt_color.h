#pragma once

#include <QColor>
#include <QFont>
#include <cstdint>

#include "ui/design/design_values.h"

namespace quibex {

// A colour of the design values (0xRRGGBB) as Qt takes it.
inline QColor qt_rgb(std::uint32_t value) {
    return QColor((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
}

// The desktop's own font (`base`, as Qt has it from the platform theme) in a style of the
// design values.
inline QFont qt_font(QFont base, const design::TextStyle& style) {
    base.setPixelSize(style.px);
    // Qt's weights run 100..900 as CSS's do.
    base.setWeight(static_cast<QFont::Weight>(style.weight));
    return base;
}

}  // namespace quibex
