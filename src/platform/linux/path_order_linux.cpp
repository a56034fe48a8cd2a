/*
 * Orders paths by the standard library's own comparison, case included.
 */
#include "platform/path_order.h"

namespace quibex {

bool path_less(const std::filesystem::path& a, const std::filesystem::path& b) {
    return a < b;
}

}  // namespace quibex
