#pragma once

#include <QIcon>
#include <string>

namespace quibex {

// A tray picture by the shared rules: scaled to 64 x 64 when larger, RGBA, and the grey
// fallback (with a warning) for a missing or broken file.
QIcon load_tray_icon(const std::string& path);

}  // namespace quibex
