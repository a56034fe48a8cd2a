/*
 * Finds a reprompt option by its key, with fallbacks so that the returned reference is always an
 * entry of the constant table.
 */
#include "common/constants.h"

namespace quibex {

const RepromptOption& reprompt_option(std::string_view key) {
    for (const auto& option : AUTH_REPROMPT_OPTIONS) {
        if (option.key == key)
            return option;
    }
    for (const auto& option : AUTH_REPROMPT_OPTIONS) {
        if (option.key == AUTH_REPROMPT_DEFAULT)
            return option;
    }
    // Entry 1 is "1h"; reached only if AUTH_REPROMPT_DEFAULT matches no key in the table.
    return AUTH_REPROMPT_OPTIONS[1];
}

}  // namespace quibex
