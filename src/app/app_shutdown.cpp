// Exit from the menu, and the interrupt and termination signals.
#include "app/vorsel_quibex_app.h"
#include "logging/log.h"
#include "pipeline/upload_scheduler.h"

namespace quibex {

namespace {
// How long a dialog process may take to close after the request before it is killed.
constexpr auto kChildGrace = std::chrono::milliseconds(1500);
}

// Asks a running child to close and returns without waiting. The grace period and the kill run on
// a background thread, so the periods of several dialogs overlap instead of adding up. The lambda
// holds the shared_ptr, which keeps the child object alive until that thread is done.
void VorselQuibexApp::end_child(const std::shared_ptr<ChildProcess>& child,
                                const std::string& closing, const std::string& killing,
                                const std::string& error_prefix) {
    if (!child_running(child))
        return;
    try {
        console_ << closing << std::endl;
        child->request_termination();
        start_background([this, child, killing] {
            if (!child->wait_for(kChildGrace)) {
                console_ << killing << std::endl;
                child->kill();
            }
        });
    } catch (const std::exception& e) {
        console_ << error_prefix << e.what() << std::endl;
    }
}

void VorselQuibexApp::end_dialog_children() {
    end_child(child(auth_proc_), "Closing authentication dialog...",
              "Auth dialog still running - killing", "Auth dialog termination error: ");
    end_child(child(update_proc_), "Closing update dialog...",
              "Update dialog still running - killing", "Update dialog termination error: ");
    update_launching_ = false;
    // An update window shown inside this process has no child to terminate, so it is closed
    // through the callback in the options.
    if (update_window_open_ && options_.close_update_window) {
        try {
            console_ << "Closing in-process update dialog..." << std::endl;
            options_.close_update_window();
        } catch (const std::exception& e) {
            console_ << "In-process update dialog close error: " << e.what() << std::endl;
        }
    }
    end_child(child(signout_proc_), "Closing signout dialog...",
              "Signout dialog still running - killing", "Signout dialog termination error: ");
}

// Signs out first, then announces the shutdown, and only then ends the dialogs, the scheduler and
// the tray. A scheduler that fails to stop is logged and does not hold up the exit.
void VorselQuibexApp::quit_app() {
    console_ << "Shutting down..." << std::endl;
    sign_out_on_exit();
    // Cleared before the notify, so that a woken thread that tests the flag already sees the
    // shutdown.
    running_ = false;
    wake_.notify_all();
    cancel_event_.set();
    reminder_->cancel();
    end_dialog_children();
    try {
        upload_scheduler_->stop();
    } catch (const std::exception& e) {
        log::error("Stopping the scheduler failed: {}", e.what());
    }
    // Without an icon there is no tray loop whose end would finish the process, so it is ended
    // here. The same is done below when stopping the tray throws.
    if (!tray_manager_ || !icon_created_) {
        exit_now(0);
        return;
    }
    try {
        tray_manager_->stop();
    } catch (const std::exception& e) {
        console_ << "Quit error: " << e.what() << std::endl;
        exit_now(0);
        return;
    }
    // Asks again for a sign-in window that is still running once the tray has been stopped.
    if (auto auth = child(auth_proc_); child_running(auth)) {
        try {
            auth->request_termination();
        } catch (const std::exception&) {
        }
    }
}

// A shorter path than quit_app(): the sign-in and sign-out windows are only asked to close, with
// no grace period or kill, and neither the scheduler nor the tray is stopped before the process
// ends.
void VorselQuibexApp::on_termination_signal(int signal_number) {
    console_ << "\nReceived signal " << signal_number << ", shutting down..." << std::endl;
    sign_out_on_exit();
    running_ = false;
    wake_.notify_all();
    // The try block sits inside the loop so that a failure on one window does not keep the other
    // from being asked.
    for (const auto& proc : {child(auth_proc_), child(signout_proc_)}) {
        try {
            if (child_running(proc))
                proc->request_termination();
        } catch (const std::exception&) {
        }
    }
    try {
        reminder_->cancel();
    } catch (const std::exception&) {
    }
    // Before the icon exists there is no loop to end either: a signal during start-up must
    // still end the process rather than leave it running signed out.
    exit_now(0);
}

}  // namespace quibex
