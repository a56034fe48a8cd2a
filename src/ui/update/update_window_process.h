#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/update/update_info.h"

namespace quibex {

class BaseUpdateClient;
class ConfigStore;
class LocalizationManager;

// What the window process hands to its window.
struct UpdateWindowRequest {
    std::shared_ptr<BaseUpdateClient> client;  // may be empty
    UpdateInfo info;
    std::shared_ptr<LocalizationManager> localizer;  // may be empty: English fallbacks
    std::shared_ptr<ConfigStore> config;
    std::filesystem::path info_file;
};

struct UpdateWindowProcessServices {
    // Shows the window; returns once it has closed, throws when it fails.
    std::function<void(const UpdateWindowRequest&)> show_window;
    // The configuration from its default place; empty: the real store, with logging set up.
    std::function<std::shared_ptr<ConfigStore>()> load_config;
    // Empty: the update client of this platform.
    std::function<std::shared_ptr<BaseUpdateClient>(std::shared_ptr<ConfigStore>)> create_client;
    // Where the start-up log goes; empty: the user's temporary folder.
    std::optional<std::filesystem::path> temp_dir;
};

// A usage error of the window process's own command line (status 2).
class UpdateUsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The update window process: `args` hold "--info-file <path>". Returns 2 for a missing info
// file ("Missing info file: <path>" on `out`), else 0 once the window has closed; the info
// file is removed whichever way the window ended. Throws UpdateUsageError without
// "--info-file", and the error itself for an info file that cannot be read (the file stays
// for a look at it) or a window that fails.
int run_from_cli(const std::vector<std::string>& args, std::ostream& out,
                 const UpdateWindowProcessServices& services);

// Appends "[UPDATE-CHILD] <line>" to the start-up log beside the info file's name in the
// temporary folder; write errors are ignored.
void append_child_startup_log(const std::filesystem::path& info_file,
                              const std::optional<std::filesystem::path>& temp_dir,
                              const std::string& line);

// Removes the info file if it is still there; errors are ignored.
void remove_update_info_file(const std::filesystem::path& info_file);

}  // namespace quibex
