#pragma once

#include <optional>
#include <string>

namespace quibex {

// Creates the Qt application on the calling thread (which becomes the GUI thread) unless one
// exists. Qt ends the process when it cannot open a display; this says what is missing
// instead: empty when windows can be shown, otherwise the reason.
std::optional<std::string> ensure_qt_application();

}  // namespace quibex
