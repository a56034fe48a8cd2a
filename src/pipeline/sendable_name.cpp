/*
 * Tests a name against the refusal reasons in turn and returns the first that applies.
 */
#include "pipeline/sendable_name.h"

#include "update/utf8_validation.h"

namespace quibex {

std::optional<std::string> unsendable_name_problem(const std::string& cleaned) {
    if (cleaned.empty())
        return "empty file name";
    if (cleaned.find('\\') != std::string::npos)
        return "backslash in file name";
    // With a signed char, UTF-8 bytes from 0x80 up would be negative and pass for control
    // characters.
    for (const unsigned char c : cleaned) {
        if (c < 0x20 || c == 0x7f)
            return "control character in file name";
    }
    if (!is_valid_utf8(cleaned))
        return "file name is not UTF-8";
    return std::nullopt;
}

}  // namespace quibex
