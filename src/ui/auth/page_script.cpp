#include "ui/auth/page_script.h"

#include "common/py_json.h"

namespace quibex {

std::string page_script(const std::string& method,
                        const std::vector<nlohmann::ordered_json>& args) {
    std::string script = "window.QuibexUI && QuibexUI." + method + "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0)
            script += ", ";
        // \u escapes keep the text ASCII, which also makes U+2028/U+2029 safe inside a script.
        script += dump_record(args[i]);
    }
    return script + ")";
}

}  // namespace quibex
