#pragma once

#include <QColor>
#include <cstdint>

namespace quibex {

// A colour of the shared palette (0xRRGGBB) as Qt takes it.
inline QColor qt_rgb(std::uint32_t value) {
    return QColor((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
}

}  // namespace quibex
