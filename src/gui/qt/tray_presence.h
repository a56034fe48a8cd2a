#pragma once

namespace quibex {

// Whether a panel that shows tray icons runs in this session: a StatusNotifierItem host known
// to the watcher on the session bus, or an owner of the X tray selection of the screen.
//
// Asks the bus and the X server itself, never Qt's tray: Qt decides once per process, at the
// first question, whether it talks to a StatusNotifierItem host, so asking it before a late
// panel has started would keep the icon off that panel for the rest of the session.
bool system_tray_present();

}  // namespace quibex
