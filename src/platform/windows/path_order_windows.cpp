/*
 * Orders paths component by component, ignoring case by ordinal rules rather than the user's
 * locale.
 */
#include <windows.h>

#include "platform/path_order.h"

namespace quibex {

bool path_less(const std::filesystem::path& a, const std::filesystem::path& b) {
    auto ia = a.begin();
    auto ib = b.begin();
    for (; ia != a.end() && ib != b.end(); ++ia, ++ib) {
        const int order = CompareStringOrdinal(ia->c_str(), -1, ib->c_str(), -1, TRUE);
        if (order == CSTR_LESS_THAN)
            return true;
        if (order == CSTR_GREATER_THAN)
            return false;
    }
    // A path that is a prefix sorts first; equal paths give false.
    return ia == a.end() && ib != b.end();
}

}  // namespace quibex
