#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quibex {

// JSON text the way the pipeline's records are written: characters outside ASCII as \u
// escapes, ", " and ": " between items on one line, or with `indent` spaces per level and
// items ending in "," (no trailing blank).
std::string dump_record(const nlohmann::ordered_json& value,
                        std::optional<int> indent = std::nullopt);

}  // namespace quibex
