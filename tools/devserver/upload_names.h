#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quibex::devserver {

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_utf8(std::string_view text);

// Why a relative folder path sent with an upload may not be used below the received folder,
// or none when it is safe: '/'-separated names, none empty, "." or "..", no backslash, not
// absolute, no control characters, UTF-8.
std::optional<std::string> relative_folder_problem(std::string_view path);

// Why a file name sent with an upload may not be used, or none when it is safe: one non-empty
// name, not "." or "..", without '/', '\' or control characters, UTF-8.
std::optional<std::string> file_name_problem(std::string_view name);

}  // namespace quibex::devserver
