#pragma once

#include <optional>
#include <string>

#include "app/tray_menu.h"
#include "pipeline/upload_scheduler.h"

namespace quibex {

// The tray's hover text: the product name, then the last and next upload times.
enum class TooltipForm {
    Upcoming,  // "Last Upload At: " / "Next Upload At: " (start, timing changes, upload start)
    Finished,  // "Last Upload: " / "Next Upload: " (after a manual upload)
};

// Signed out, both times read "N/A"; an empty time or a missing record reads "-".
// The labels are looked up through `translate` (key, English fallback).
std::string compose_tooltip(const Translate& translate, const std::string& title, bool auth_valid,
                            const std::optional<TimingInfo>& timing, TooltipForm form);

}  // namespace quibex
