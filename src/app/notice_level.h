#pragma once

#include <string>

namespace quibex {

// The level ("error", "warn" or "info") of a shell notice, read from its title: the locale key
// of a keyed notice, or the ready title text. A title holding "error" (any case) is an error,
// as it always was; the keys of notices that report a failure, or ask the user to act, are
// named here, since their titles do not say "error" in every language.
std::string notice_level_for_title(const std::string& title);

}  // namespace quibex
