#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>

namespace quibex {

// The outer size that gives the page its intended viewport, or nothing when the reported
// viewport is within a pixel of it. Missing (null) or zero sizes count as the intended ones;
// fractions are cut off. Throws std::invalid_argument for a size that is not a number.
std::optional<std::pair<int, int>> corrected_window_size(std::pair<int, int> requested,
                                                         const nlohmann::json& inner_width,
                                                         const nlohmann::json& inner_height);

}  // namespace quibex
