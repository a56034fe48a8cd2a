/*
 * Works out a new outer window size from the viewport the page reports. The difference between the
 * intended and the reported viewport is added to the requested size, so whatever the frame took
 * away is given back.
 */
#include "ui/auth/window_size_correction.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "ui/auth/auth_window_constants.h"

namespace quibex {

namespace {

long long whole_size(const nlohmann::json& value, int intended) {
    if (value.is_null())
        return intended;
    if (!value.is_number())
        throw std::invalid_argument("size is not a number: " + value.dump());
    const double number = value.get<double>();
    // A page cannot report more than a screen; anything beyond is garbage, not a size.
    if (!std::isfinite(number) || std::fabs(number) > 1e6)
        throw std::invalid_argument("size out of range: " + value.dump());
    // Truncation comes before the zero test, so 0.6 also counts as no report and gives the
    // intended size.
    const auto whole = static_cast<long long>(std::trunc(number));
    return whole == 0 ? intended : whole;
}

}  // namespace

std::optional<std::pair<int, int>> corrected_window_size(std::pair<int, int> requested,
                                                         const nlohmann::json& inner_width,
                                                         const nlohmann::json& inner_height) {
    // A viewport 16 pixels too narrow gives dw = 16, and a requested width of 500 becomes 516; one
    // that is too wide gives a negative dw and shrinks the window.
    const long long dw =
        auth_window::CONTENT_WIDTH - whole_size(inner_width, auth_window::CONTENT_WIDTH);
    const long long dh =
        auth_window::CONTENT_HEIGHT - whole_size(inner_height, auth_window::CONTENT_HEIGHT);
    // Both axes must be within a pixel. With dw = 2 and dh = 1 the correction applies to both,
    // including the single pixel of height.
    if (std::llabs(dw) <= 1 && std::llabs(dh) <= 1)
        return std::nullopt;
    return std::make_pair(static_cast<int>(requested.first + dw),
                          static_cast<int>(requested.second + dh));
}

}  // namespace quibex
