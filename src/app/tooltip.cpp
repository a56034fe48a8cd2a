#include "app/tooltip.h"

namespace quibex {

std::string compose_tooltip(const std::string& title, bool auth_valid,
                            const std::optional<TimingInfo>& timing, TooltipForm form) {
    const bool upcoming = form == TooltipForm::Upcoming;
    auto shown = [&](const std::string TimingInfo::*field) -> std::string {
        if (!auth_valid)
            return "N/A";
        if (!timing || (*timing).*field == "")
            return "-";
        return (*timing).*field;
    };
    return title + "\n" + (upcoming ? "Last Upload At: " : "Last Upload: ") +
           shown(&TimingInfo::last_upload_time) + "\n" +
           (upcoming ? "Next Upload At: " : "Next Upload: ") + shown(&TimingInfo::next_upload_time);
}

}  // namespace quibex
