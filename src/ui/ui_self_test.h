#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace quibex {

// A failed check of the UI self-test; what() is the message for the user.
class SelfTestError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Creates a top-level window of the dialogs' toolkit, hides it, lets the toolkit process its
// pending events once and destroys it; throws when it cannot.
using ToolkitWindowCheck = std::function<void()>;

struct UiSelfTestServices {
    ToolkitWindowCheck toolkit_check;         // empty: the build has no toolkit
    std::function<std::string()> build_html;  // empty: the packaged page
    std::function<std::filesystem::path(const std::string&)> locale_file;  // by language
    std::function<bool()> web_window_available;                            // empty: is_available()
};

// The offline check of the packaged UI pieces. Writes the report (replacing an earlier one)
// only when every check passed; otherwise throws SelfTestError and leaves it alone.
void run_ui_self_test(const std::filesystem::path& report, UiSelfTestServices services = {});

}  // namespace quibex
