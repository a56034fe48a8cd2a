#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "auth/sign_in_flow.h"
#include "ui/auth/task_spawner.h"
#include "ui/auth/web_availability.h"
#include "ui/auth/web_window_host.h"

namespace quibex {

class ConfigStore;
class ServiceClient;

// What run_web_dialog takes from its surroundings; each empty member means "the real one".
struct WebDialogServices {
    std::function<bool()> available;  // is_available()
    std::function<std::unique_ptr<WebWindowHost>()> create_host;
    std::function<std::string()> build_html;
    std::function<bool()> prefers_dark;
    std::shared_ptr<Waiter> waiter;  // the load watchdog's and the polling's clock
    TaskSpawner spawn;
    std::ostream* out = nullptr;
    std::string platform;
    std::filesystem::path icon;                    // empty: the idle icon of the runtime resources
    std::shared_ptr<const ServiceClient> service;  // empty: one over this platform's backend
};

// Shows the web sign-in ("signin") or sign-out ("signout") window on `config` and returns the
// process's exit code, or nothing when the web window cannot be used here or its page never
// reported ready (within 10 s); the caller then shows the classic window.
std::optional<int> run_web_dialog(const std::string& mode, std::shared_ptr<ConfigStore> config,
                                  WebDialogServices services = {});

}  // namespace quibex
