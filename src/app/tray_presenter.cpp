/*
 * Keeps the tray in step with the application: it gathers facts and texts through the hooks,
 * composes the menu, hover text and picture, and hands them to the tray manager. Until create_icon
 * has run, updates are dropped, not queued. set_status records what the caller wants, and both it
 * and refresh_menu end in show_status, which works out the picture from that wish and the current
 * facts.
 */
#include "app/tray_presenter.h"

#include <ostream>

#include "common/path_text.h"
#include "logging/log.h"
#include "platform/runtime_layout.h"

namespace quibex {

TrayPresenter::TrayPresenter(std::unique_ptr<TrayManager> tray, Hooks hooks, std::ostream& console)
    : tray_(std::move(tray)), hooks_(std::move(hooks)), console_(console) {}

std::string TrayPresenter::title() const {
    return hooks_.translate("tray_base", "Vorsel Quibex");
}

std::vector<MenuItem> TrayPresenter::menu_items() {
    if (!tray_)
        return {};
    return build_tray_menu(*tray_, hooks_.facts(), hooks_.actions, hooks_.translate);
}

bool TrayPresenter::create_icon() {
    if (!tray_)
        return false;
    std::vector<MenuItem> items = menu_items();
    const std::string tooltip = compose_tooltip(hooks_.translate, title(), hooks_.signed_in(),
                                                hooks_.timing(), TooltipForm::Upcoming);
    tray_->create_tray_icon(path_utf8(icon_image_file("icon_idle.png")), tooltip, std::move(items));
    // Set before set_status, which returns early while this is false and would leave the first
    // picture unset.
    icon_created_ = true;
    set_status("idle");
    return true;
}

void TrayPresenter::refresh_menu() {
    if (!tray_ || !icon_created_)
        return;
    try {
        // Read once, so that the menu and the picture describe the same moment.
        const TrayMenuFacts facts = hooks_.facts();
        tray_->update_menu(build_tray_menu(*tray_, facts, hooks_.actions, hooks_.translate));
        show_status(facts);
    } catch (const std::exception& e) {
        console_ << "Menu update failed: " << e.what() << std::endl;
    }
}

void TrayPresenter::show_tooltip(TooltipForm form) {
    if (!tray_ || !icon_created_)
        return;
    try {
        tray_->update_tooltip(
            compose_tooltip(hooks_.translate, title(), hooks_.signed_in(), hooks_.timing(), form));
    } catch (const std::exception&) {
    }
}

void TrayPresenter::show_hover_text(const std::string& text) {
    if (!tray_ || !icon_created_)
        return;
    try {
        tray_->update_tooltip(text);
    } catch (const std::exception&) {
    }
}

void TrayPresenter::show_timing(const TimingInfo& timing) {
    if (!tray_ || !icon_created_)
        return;
    try {
        tray_->update_tooltip(compose_tooltip(hooks_.translate, title(), hooks_.signed_in(), timing,
                                              TooltipForm::Upcoming));
    } catch (const std::exception&) {
    }
}

void TrayPresenter::set_status(const std::string& status) {
    if (!tray_ || !icon_created_)
        return;
    {
        std::lock_guard lock(status_mutex_);
        requested_status_ = status;
    }
    try {
        // Facts count only for "idle"; "uploading" and "error" are shown as they are, so default
        // facts spare the gathering.
        show_status(status == "idle" ? hooks_.facts() : TrayMenuFacts{});
    } catch (const std::exception& e) {
        log::debug("Tray status '{}' failed: {}", status, e.what());
    }
}

void TrayPresenter::show_status(const TrayMenuFacts& facts) {
    // set_status has released this non-recursive mutex by now. Holding it across the tray call
    // keeps shown_status_ equal to what the tray was last told.
    std::lock_guard lock(status_mutex_);
    const std::string status =
        requested_status_ == "idle" ? resting_tray_status(facts) : requested_status_;
    // A menu refresh comes often: the tray is told only of a new picture.
    if (status == shown_status_)
        return;
    try {
        tray_->set_status(status);
        // Recorded only after the tray took the picture, so a failed one is tried again at the
        // next refresh.
        shown_status_ = status;
    } catch (const std::exception& e) {
        log::debug("Tray status '{}' failed: {}", status, e.what());
    }
}

}  // namespace quibex
