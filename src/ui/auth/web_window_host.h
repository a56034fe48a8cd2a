#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "ui/auth/auth_operations.h"
#include "ui/auth/auth_view.h"

namespace quibex {

// How the web window should look when it opens.
struct WebWindowSpec {
    std::string title;
    std::string html;  // the prepared page (see build_html)
    int width = 0;     // outer size, logical pixels
    int height = 0;
    std::string background;  // "#rrggbb", shown until the page paints
    bool dark = false;       // the desktop prefers dark windows: the page follows
    std::filesystem::path icon;
};

// A toolkit's web window. On Linux it lives in a module of its own that is loaded on demand, so
// that the program runs where the web engine is not installed; the interface therefore holds
// only abstract classes and plain data, and the module links nothing of the core.
class WebWindowHost {
  public:
    virtual ~WebWindowHost() = default;

    // Creates the window (not shown yet) whose page reaches `operations` through the script
    // bridge object "api". The view lives as long as the host. Throws on failure.
    virtual AuthView& create_window(const WebWindowSpec& spec, AuthOperations& operations) = 0;
    // Shows the window and runs the event loop on this thread until the window is gone;
    // closing it by its frame calls operations.window_closed(). Throws on failure.
    virtual void run() = 0;
};

// The module's one exported function: a new host, owned by the caller, or null on failure.
using CreateWebWindowHost = WebWindowHost* (*)();
inline constexpr const char* CREATE_WEB_WINDOW_HOST = "quibex_create_web_window_host";

}  // namespace quibex
