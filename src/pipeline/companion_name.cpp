#include "pipeline/companion_name.h"

#include "common/strings.h"

namespace quibex {

bool is_companion_name(const std::string& filename) {
    return to_lower(filename).ends_with(COMPANION_SUFFIX);
}

}  // namespace quibex
