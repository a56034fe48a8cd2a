/*
 * Builds the three-line hover text: the title, then the last and the next upload time, each behind
 * a label chosen by the form.
 */
#include "app/tooltip.h"

namespace quibex {

std::string compose_tooltip(const Translate& translate, const std::string& title, bool auth_valid,
                            const std::optional<TimingInfo>& timing, TooltipForm form) {
    const bool upcoming = form == TooltipForm::Upcoming;
    // Takes a pointer to member so that both times follow the same rules. The sign-in test comes
    // first, so known times are hidden while signed out.
    auto shown = [&](const std::string TimingInfo::*field) -> std::string {
        if (!auth_valid)
            return translate("tooltip_not_available", "N/A");
        if (!timing || (*timing).*field == "")
            return "-";
        return (*timing).*field;
    };
    const std::string last = upcoming ? translate("tooltip_last_upload_at", "Last Upload At")
                                      : translate("tooltip_last_upload", "Last Upload");
    const std::string next = upcoming ? translate("tooltip_next_upload_at", "Next Upload At")
                                      : translate("tooltip_next_upload", "Next Upload");
    return title + "\n" + last + ": " + shown(&TimingInfo::last_upload_time) + "\n" + next + ": " +
           shown(&TimingInfo::next_upload_time);
}

}  // namespace quibex
