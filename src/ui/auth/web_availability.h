#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quibex {

// What this system offers for showing the sign-in page.
struct WebBackend {
    // Loads the web view facility: nothing when it is there, else why not.
    std::function<std::optional<std::string>()> load_error;
    // After loading: nothing when the back end can render the page, else the line to log (at
    // info level) on why the classic window is used. May throw while probing.
    std::function<std::optional<std::string>()> refusal;
};

using GetEnv = std::function<std::optional<std::string>(const std::string&)>;

// Whether the web sign-in window can be used now; logs the reason when it cannot. Checks, in
// order: the QUIBEX_CLASSIC_DIALOGS switch, the page file, the facility, the back end.
bool is_available(const WebBackend& backend, const std::filesystem::path& page,
                  const GetEnv& getenv);

// The same for this system's back end, packaged page and real environment.
bool is_available();

// The QUIBEX_CLASSIC_DIALOGS support switch: "1", "true", "yes" or "on" in any case.
bool classic_dialogs_requested(const GetEnv& getenv);

}  // namespace quibex
