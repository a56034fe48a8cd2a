#include <gtest/gtest.h>

#include "temp_dir.h"
#include "ui/ui_self_test.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

class UiSelfTest : public ::testing::Test {
  protected:
    void SetUp() override {
        write_file(tmp.path() / "en.json",
                   R"({"tray_base": "Vorsel Quibex", "authui_title": "Sign in"})");
        // No tray_base here: the passing test shows that nl.json gets by without it, while the
        // translations case shows that losing authui_title fails the run.
        write_file(tmp.path() / "nl.json", R"({"authui_title": "Aanmelden"})");
    }
    UiSelfTestServices services(bool web) {
        UiSelfTestServices s;
        s.toolkit_check = [] {};
        s.build_html = [] {
            return std::string(R"(<style>src:url("data:font/woff2;base64,AAAA")</style>)");
        };
        s.locale_file = [this](const std::string& lang) { return tmp.path() / (lang + ".json"); };
        s.web_window_available = [web] { return web; };
        return s;
    }
    test::TempDir tmp;
    fs::path report = tmp.path() / "report.json";
};

TEST_F(UiSelfTest, WritesTheReportWithTwoSpaceIndentInOrderAndNoFinalLineEnd) {
    write_file(report, "an older, longer report that is replaced entirely");
    // With false first, the second report is one character shorter, so a write without truncation
    // would leave a stray closing brace behind.
    for (bool web : {false, true}) {
        run_ui_self_test(report, services(web));
        EXPECT_EQ(read_file(report),
                  std::string("{\n  \"ok\": true,\n  \"version\": \"1.1.1\",\n  \"tk\": true,\n"
                              "  \"auth_html\": true,\n  \"webview2\": ") +
                      (web ? "true" : "false") + "\n}");
    }
}

TEST_F(UiSelfTest, AFailedCheckNamesItselfAndLeavesAnEarlierReportAlone) {
    struct Case {
        std::function<void(UiSelfTestServices&)> spoil;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[](UiSelfTestServices& s) {
             s.toolkit_check = [] {
                 throw std::runtime_error(
                     "The windowing toolkit cannot create a window: no display");
             };
         },
         "The windowing toolkit cannot create a window: no display"},
        {[](UiSelfTestServices& s) {
             s.build_html = [] {
                 return std::string(R"(src:url("fonts/InstrumentSans-Variable.woff2"))");
             };
         },
         "The packaged sign-in font is missing"},
        {[this](UiSelfTestServices&) {
             write_file(tmp.path() / "nl.json", R"({"tray_base": "Vorsel Quibex"})");
         },
         "Sign-in translations are missing"},
        {[this](UiSelfTestServices&) { write_file(tmp.path() / "nl.json", "{\"authui_title\": "); },
         "parse error"},
        {[this](UiSelfTestServices&) { fs::remove(tmp.path() / "en.json"); }, "Cannot read"},
    };
    for (const auto& c : cases) {
        // Puts both locale files back. Without this the broken nl.json of the fourth case would
        // still be there in the fifth, which could then end in a parse error where "Cannot read"
        // is expected.
        SetUp();
        write_file(report, "earlier report");
        auto s = services(true);
        c.spoil(s);
        try {
            run_ui_self_test(report, s);
            ADD_FAILURE() << "passed despite: " << c.message;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(read_file(report), "earlier report");
    }
}

}  // namespace
}  // namespace quibex
