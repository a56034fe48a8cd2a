#include "app/process_start.h"

#include "app/auth_window_process.h"
#include "app/command_line.h"
#include "app/receipts_listing.h"
#include "app/single_instance.h"
#include "app/terminal_auth.h"
#include "app/vorsel_quibex_app.h"
#include "common/exit_hooks.h"
#include "common/path_text.h"
#include "common/process_args.h"
#include "config/config_store.h"
#include "logging/log.h"
#include "platform/front_requests.h"
#include "platform/parent_watch.h"
#include "platform/signal_watcher.h"
#include "platform/terminal_output.h"
#include "ui/ui_self_test.h"
#include "ui/update/update_window_process.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace quibex {

namespace {

int run_self_test(const CommandLine& cl, const Toolkit& toolkit, std::ostream& err) {
    if (!cl.self_test_report) {
        err << "Usage: --self-test-ui <report file>: the path of the report is missing.\n";
        return 2;
    }
    try {
        UiSelfTestServices services;
        services.toolkit_check = toolkit.check_window;
        run_ui_self_test(utf8_path(*cl.self_test_report), services);
        return 0;
    } catch (const std::exception& e) {
        err << e.what() << std::endl;
        return 1;
    }
}

// A window process may leave a request thread behind and a web engine that does not like being
// torn down: it ends here, at once, once its outcome is on disk.
[[noreturn]] int end_window_process(int status, std::ostream& out) {
    run_exit_hooks();
    log::logger().flush();
    out.flush();
    std::cout.flush();
    std::_Exit(status);
}

// The update window process. Its failures end it with status 0 after the failure line: the
// tray application reads no exit status, it only sees the child end.
int run_update_window(const std::filesystem::path& info_file, const ProgramParts& parts,
                      std::ostream& out, std::ostream& err) {
    if (!parts.toolkit.update_window) {
        err << "Vorsel Quibex has no update window on this platform: updates come through the "
               "system's package manager.\n";
        return 2;
    }
    try {
        UpdateWindowProcessServices services;
        services.show_window = parts.toolkit.update_window;
        if (parts.create_update_client) {
            services.create_client =
                [create = parts.create_update_client](std::shared_ptr<ConfigStore> config) {
                    return std::shared_ptr<BaseUpdateClient>(create(std::move(config)));
                };
        }
        return run_from_cli({"--info-file", path_utf8(info_file)}, out, services);
    } catch (const UpdateUsageError& e) {
        err << "usage: VorselQuibex --update-mode --info-file INFO_FILE\n"
               "  --info-file INFO_FILE  Path to update info JSON\nerror: "
            << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        out << "Update dialog execution failed: " << e.what() << std::endl;
        log::error("Update dialog execution failed: {}", e.what());
        return 0;
    }
}

}  // namespace

int tray_main(const std::vector<std::string>& args, const ProgramParts& parts, std::ostream& out) {
    CommandLine cl = parse_command_line(args);
    SingleInstance guard("VorselQuibex");
    if (!guard.acquire()) {
        // A program started from a menu has no console to read: the running instance says it.
        const bool told = guard.tell_owner();
        out << " Vorsel Quibex is already running!\n"
            << "   Check your system tray for the existing instance.\n";
        if (!told)
            log::info("The running instance could not be told of the second start");
        return 0;
    }
    // Until the shell watches them itself: a logout while the tray is still awaited ends the
    // process as plainly as later, with 0. The lock goes with the process.
    platform::watch_termination_signals([&out](int signal_number) {
        out << "\nReceived signal " << signal_number << ", shutting down..." << std::endl;
        run_exit_hooks();
        log::logger().flush();
        out.flush();
        std::_Exit(0);
    });
    AppOptions options;
    options.config_file = cl.config_file;
    options.console = &out;
    options.show_update_window = parts.toolkit.show_update_window;
    options.close_update_window = parts.toolkit.close_update_window;
    options.create_update_client = parts.create_update_client;
    if (!parts.toolkit.create_tray) {
        options.tray_unusable_hint = "This build has no system tray.";
    } else {
        options.create_tray = parts.toolkit.create_tray;
        if (parts.toolkit.check_tray) {
            const TrayCheck tray = parts.toolkit.check_tray();
            options.tray_unusable_hint = tray.unusable;
            if (tray.awaited) {
                // Said once: the tray docks by itself when the panel comes.
                out << "No system tray is showing yet: Vorsel Quibex runs and shows its icon "
                       "when a panel starts."
                    << std::endl;
                log::info("No system tray yet; the icon follows when a panel starts");
            }
        }
    }
    if (options.tray_unusable_hint)
        out << "System tray unavailable: " << *options.tray_unusable_hint << std::endl;
    VorselQuibexApp app(options);
    guard.listen([&app] { app.answer("already_running_title", "already_running_message"); });
    const int status = app.run();
    // Monitors, grace threads and a manual upload may still be running and reach into the
    // application: the process ends here instead of destroying it under them. What an upload
    // left in the staging area is picked up at the next start.
    guard.release();
    run_exit_hooks();
    log::logger().flush();
    out.flush();
    std::_Exit(status);
}

namespace {

// The headless client and the one-shot upload share the tray's guard: two processes staging
// from the same folders would take each other's files for orphans.
int guarded_run(const CommandLine& cl, const ProgramParts& parts, std::ostream& out,
                bool headless) {
    SingleInstance guard("VorselQuibex");
    if (!guard.acquire()) {
        out << " Vorsel Quibex is already running!\n"
            << "   Check your system tray for the existing instance.\n";
        return headless ? 0 : 2;
    }
    AppOptions options;
    options.config_file = cl.config_file;
    options.console = &out;
    options.start_scheduler = headless;
    options.progress_bar = !headless && &out == &std::cout && platform::stdout_is_terminal();
    options.create_update_client = parts.create_update_client;
    int status = 0;
    {
        VorselQuibexApp app(options);
        status = headless ? app.run_headless() : app.upload_now_once();
        if (headless) {
            // A timed cycle may still be uploading; what it staged is recovered at the next
            // start, so the process ends now rather than waiting for it.
            guard.release();
            run_exit_hooks();
            log::logger().flush();
            out.flush();
            std::_Exit(status);
        }
    }
    return status;
}

void prepare_windows(const Toolkit& toolkit) {
    if (toolkit.prepare_windows)
        toolkit.prepare_windows();
}

// A second "Sign In" (or "Sign Out") while this window is open brings it to the front.
void watch_front_requests(const Toolkit& toolkit) {
    platform::watch_front_requests([raise = toolkit.raise_windows] {
        if (raise)
            raise();
    });
}

}  // namespace

int run_process(const std::vector<std::string>& args, const ProgramParts& parts, std::ostream& out,
                std::ostream& err) {
    set_process_args(args);
    const CommandLine cl = parse_command_line(args);
    try {
        switch (cl.mode) {
            case RunMode::SelfTestUi:
                prepare_windows(parts.toolkit);
                return run_self_test(cl, parts.toolkit, err);
            case RunMode::AuthDialog:
                prepare_windows(parts.toolkit);
                watch_front_requests(parts.toolkit);
                platform::end_with_parent();
                out << "Running in auth-mode (dialog only)" << std::endl;
                return end_window_process(
                    run_auth_window_process("signin", cl, parts.toolkit, out, err), out);
            case RunMode::UpdateDialog:
                if (!cl.info_file) {
                    out << "Error: --info-file parameter required\n";
                    return 1;
                }
                platform::end_with_parent();
                out << "Running in update-mode (dialog only)\n";
                return run_update_window(*cl.info_file, parts, out, err);
            case RunMode::SignoutDialog:
                prepare_windows(parts.toolkit);
                watch_front_requests(parts.toolkit);
                platform::end_with_parent();
                out << "Running in signout-mode (dialog only)" << std::endl;
                return end_window_process(
                    run_auth_window_process("signout", cl, parts.toolkit, out, err), out);
            case RunMode::SignIn:
                return run_terminal_sign_in(cl, out, err);
            case RunMode::SignOut:
                return run_terminal_sign_out(cl, out, err);
            case RunMode::Headless:
                return guarded_run(cl, parts, out, true);
            case RunMode::UploadNow:
                return guarded_run(cl, parts, out, false);
            case RunMode::Receipts:
                return run_receipts_listing(cl, out, err);
            case RunMode::Tray:
                prepare_windows(parts.toolkit);
                return tray_main(args, parts, out);
        }
    } catch (const ConfigError& e) {
        err << "Error: " << e.what() << "\n";
        return 2;
    } catch (const std::filesystem::filesystem_error& e) {
        // A base folder or staging area that cannot be made or listed (a file in its place, no
        // write permission, a missing drive): said plainly, and the guard is released by now.
        err << "Error: cannot use the folder " << path_utf8(e.path1()) << ": " << e.code().message()
            << "\n";
        log::error("Cannot use the folder {}: {}", path_utf8(e.path1()), e.code().message());
        return 2;
    } catch (const std::exception& e) {
        err << "Error: " << e.what() << "\n";
        log::error("Start-up failed: {}", e.what());
        return 2;
    }
    return 0;
}

}  // namespace quibex
