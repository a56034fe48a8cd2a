/*
 * Runs one web sign-in or sign-out window from the availability check to the exit code. The
 * AuthWindowApi receives the page's calls, the host owns the window and its event loop, and a
 * watchdog thread destroys the view when the page does not report ready in time. The event loop
 * runs on the calling thread. An empty result leaves the caller free to show the classic window,
 * and whether the page loaded decides between the two outcomes.
 */
#include "ui/auth/web_dialog.h"

#include <thread>

#include "logging/log.h"
#include "platform/runtime_layout.h"
#include "ui/auth/auth_window_api.h"
#include "ui/auth/auth_window_constants.h"
#include "ui/auth/dark_preference.h"
#include "ui/auth/page_html.h"
#include "ui/auth/page_strings.h"
#include "ui/auth/web_window_module.h"
#include "ui/design/design_css.h"
#include "ui/design/design_values.h"

namespace quibex {

using namespace auth_window;

std::optional<int> run_web_dialog(const std::string& mode, std::shared_ptr<ConfigStore> config,
                                  WebDialogServices services) {
    const bool available =
        services.available ? services.available() : static_cast<bool>(is_available());
    if (!available)
        return std::nullopt;
    const bool dark = services.prefers_dark ? services.prefers_dark() : prefers_dark();

    // The toolkit's window size is the content size; the frame belongs to the window manager.
    AuthWindowApi::Options options;
    options.mode = mode;
    options.config = config;
    options.waiter = services.waiter;
    options.spawn = services.spawn;
    options.out = services.out;
    options.platform = services.platform;
    options.service = services.service;
    options.requested_width = CONTENT_WIDTH;
    options.requested_height = CONTENT_HEIGHT;
    auto api = std::make_shared<AuthWindowApi>(options);

    // Declared after `api`, so it is destroyed first: the window holds a reference to the api's
    // operations and must not outlive them.
    std::unique_ptr<WebWindowHost> host;
    AuthView* view = nullptr;
    try {
        WebWindowSpec spec;
        spec.title = page_strings(*config).value("brand", "");
        spec.html = services.build_html ? services.build_html() : build_html();
        std::tie(spec.width, spec.height) = api->requested_size();
        spec.dark = dark;
        spec.background = design::css_hex(
            design::palette(dark ? design::Theme::dark : design::Theme::light).background);
        spec.icon = services.icon.empty() ? icon_image_file("icon_idle.png") : services.icon;
        host = services.create_host ? services.create_host() : create_web_window_host();
        view = &host->create_window(spec, *api);
    } catch (const std::exception& e) {
        log::warning("Could not create web sign-in window: {}", e.what());
        return std::nullopt;
    }
    // The view exists only once the window is created, so the api gets it here, before the event
    // loop can deliver calls from the page.
    api->attach(view);

    // The watchdog gives the page LOAD_TIMEOUT_S to call ready; it stops early once the loop
    // has ended, so that a window closed at once does not hold the process for the rest.
    std::atomic<bool> finished{false};
    static const std::atomic<bool> never{false};
    const std::shared_ptr<Waiter> waiter =
        services.waiter ? services.waiter : std::make_shared<InterruptibleWaiter>(never);
    std::thread watchdog([&] {
        const auto deadline = waiter->now() + LOAD_TIMEOUT_S;
        // Waiting in slices lets the thread notice a finished loop or a loaded page between two
        // waits instead of sleeping through the whole timeout.
        while (!finished && !api->loaded() && waiter->now() < deadline)
            waiter->wait_for(WAIT_SLICE);
        // Checked again because the wait also ends when the page has loaded or the window is gone;
        // only a real timeout may destroy the view.
        if (!finished && !api->loaded()) {
            log::warning("Web sign-in page did not load in time; falling back to classic dialog");
            view->destroy();
        }
    });
    // A failure must not leave this function before the join: destroying a thread that is still
    // joinable ends the process.
    try {
        host->run();
    } catch (const std::exception& e) {
        log::warning("Web sign-in window failed: {}", e.what());
    }
    // Set before the join, which would otherwise last until the page's deadline when the window
    // closes before loading. The join in turn keeps the locals that the watchdog captured by
    // reference alive until it is done.
    finished = true;
    watchdog.join();
    // Holds after a failed run too: once the page has loaded, the api's exit code counts and no
    // second window is asked for.
    if (!api->loaded())
        return std::nullopt;
    return api->exit_code();
}

}  // namespace quibex
