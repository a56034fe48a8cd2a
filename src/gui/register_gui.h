#pragma once

namespace quibex {

// Hands the executable's toolkit (tray, windows) to the application shell. Called by main
// before the command line is dispatched; each build links the registration of its toolkit.
void register_gui();

}  // namespace quibex
