#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quibex::platform {

// The environment of this process with `extra` variables set (replacing any of the same name,
// whatever its letter case, as Windows compares names), as the double-NUL-terminated block
// that CreateProcessW takes with CREATE_UNICODE_ENVIRONMENT.
std::vector<wchar_t> environment_block(
    const std::vector<std::pair<std::wstring, std::wstring>>& extra);

}  // namespace quibex::platform
