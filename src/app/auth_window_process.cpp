#include "app/auth_window_process.h"

#include "app/classic_auth_window.h"
#include "app/mode_support.h"
#include "ui/auth/web_dialog.h"

namespace quibex {

int run_auth_window_process(const std::string& mode, const CommandLine& cl, std::ostream& out,
                            std::ostream& err) {
    const char* failure =
        mode == "signout" ? "Signout dialog execution failed: " : "Auth dialog execution failed: ";
    try {
        auto store = open_mode_store(cl);
        WebDialogServices services;
        services.out = &out;
        if (const auto code = run_web_dialog(mode, store, services))
            return *code;
        const ClassicAuthWindow& classic = classic_auth_window();
        if (!classic) {
            err << "No sign-in window can be shown here (no web window and no classic window in "
                   "this build). Use "
                << (mode == "signout" ? "--sign-out" : "--sign-in <email>")
                << " in a terminal instead.\n";
            return 2;
        }
        return classic(mode, store, out);
    } catch (const std::exception& e) {
        out << failure << e.what() << std::endl;
        return 0;
    }
}

}  // namespace quibex
