#pragma once

#include <functional>
#include <map>
#include <string>

namespace quibex {

class ConfigFact;

// Native dialogs. Nothing in the core calls one: the user-facing windows run as child processes.
class DialogManager {
  public:
    virtual ~DialogManager() = default;
    virtual void show_settings_dialog(ConfigFact& config, std::function<void()> on_save) = 0;
    virtual void show_about_dialog(const std::map<std::string, std::string>& facts) = 0;
    virtual void show_error_dialog(const std::string& title, const std::string& message) = 0;
};

}  // namespace quibex
