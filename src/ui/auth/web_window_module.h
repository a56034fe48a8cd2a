#pragma once

#include <memory>

#include "ui/auth/web_availability.h"
#include "ui/auth/web_window_host.h"

namespace quibex {

// This system's web view back end for the availability check.
WebBackend platform_web_backend();

// A web window host of this build. Throws std::runtime_error with the reason when this system
// or build has none.
std::unique_ptr<WebWindowHost> create_web_window_host();

}  // namespace quibex
