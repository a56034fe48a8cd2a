#pragma once

namespace quibex {

// Shows this process's visible windows again and asks for the focus (from any thread).
void raise_qt_windows();

}  // namespace quibex
