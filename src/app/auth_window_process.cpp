/*
 * Runs one sign-in or sign-out window from start to exit status. The configuration store is opened
 * first, since the service client is made from it, and both are then shared with whichever window
 * is shown. Exceptions from any of these steps end in one printed line and status 0.
 */
#include "app/auth_window_process.h"

#include "app/mode_support.h"
#include "service/service_client.h"
#include "ui/auth/web_dialog.h"

namespace quibex {

int run_auth_window_process(const std::string& mode, const CommandLine& cl, const Toolkit& toolkit,
                            std::ostream& out, std::ostream& err) {
    const char* failure =
        mode == "signout" ? "Signout dialog execution failed: " : "Auth dialog execution failed: ";
    try {
        auto store = open_mode_store(cl);
        auto service = make_service_client(store);
        WebDialogServices services;
        services.out = &out;
        services.service = service;
        // An empty result means the web window gave no outcome, and only then is the classic
        // window tried. Any value, including a non-zero one, is final.
        if (const auto code = run_web_dialog(mode, store, services))
            return *code;
        if (!toolkit.classic_auth_window) {
            err << "No sign-in window can be shown here (no web window and no classic window in "
                   "this build). Use "
                << (mode == "signout" ? "--sign-out" : "--sign-in <email>")
                << " in a terminal instead.\n";
            return 2;
        }
        AuthWindowApi::Options options;
        options.mode = mode;
        options.config = store;
        options.service = service;
        options.out = &out;
        return toolkit.classic_auth_window(std::move(options));
    } catch (const std::exception& e) {
        out << failure << e.what() << std::endl;
        return 0;
    }
}

}  // namespace quibex
