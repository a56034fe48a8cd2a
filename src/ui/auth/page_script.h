#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace quibex {

// The script text that delivers one AuthView call to the page:
// `window.QuibexUI && QuibexUI.<method>(<arguments as JSON, separated by ", ">)`.
// The guard keeps a call that arrives before the page has defined QuibexUI harmless.
std::string page_script(const std::string& method, const std::vector<nlohmann::ordered_json>& args);

}  // namespace quibex
