/*
 * Checks that the packaged UI pieces are there and then writes a JSON report. The checks run one
 * after the other and a failing one throws, so the write at the end is reached only when they all
 * passed. Services left empty are replaced by the packaged implementation, except the toolkit
 * check, which is required.
 */
#include "ui/ui_self_test.h"

#include <fstream>
#include <sstream>

#include "common/constants.h"
#include "common/path_text.h"
#include "common/py_json.h"
#include "common/strings.h"
#include "platform/file_lock.h"
#include "platform/runtime_layout.h"
#include "ui/auth/page_html.h"
#include "ui/auth/web_availability.h"

namespace quibex {

namespace {

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw SelfTestError("Cannot read " + path_utf8(path));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

void run_ui_self_test(const std::filesystem::path& report, UiSelfTestServices services) {
    if (!services.toolkit_check)
        throw SelfTestError("This build has no windowing toolkit");
    services.toolkit_check();

    const std::string html = services.build_html ? services.build_html() : build_html();
    // The font has to be embedded in the page as a data URI; a page that merely linked to it would
    // fail here.
    if (html.find("data:font/woff2;base64,") == std::string::npos)
        throw SelfTestError("The packaged sign-in font is missing");

    for (const std::string lang : {"en", "nl"}) {
        const auto path = services.locale_file
                              ? services.locale_file(lang)
                              : runtime_file({"resources", "locales", lang + ".json"});
        const auto texts = nlohmann::json::parse(read_text(path));
        bool found = false;
        // One key that starts with "authui_" is enough for a language. A file whose top level is
        // not an object counts as having none.
        if (texts.is_object()) {
            for (const auto& item : texts.items())
                found = found || starts_with(item.key(), "authui_");
        }
        if (!found)
            throw SelfTestError("Sign-in translations are missing");
    }

    // A web window that is not available does not fail the test; the answer only goes into the
    // report.
    const bool web =
        services.web_window_available ? services.web_window_available() : is_available();
    // The ordered type keeps the keys in the order written here. The fixed true values hold
    // because a failed check would have thrown before this point.
    const nlohmann::ordered_json result = {{"ok", true},
                                           {"version", std::string(VERSION)},
                                           {"tk", true},
                                           {"auth_html", true},
                                           {"webview2", web}};
    write_file_atomically(report, dump_record(result, 2), /*durable=*/false);
}

}  // namespace quibex
