/*
 * Holds the update window's functions in a function-local static; until set_update_window_provider
 * runs, each of them is empty.
 */
#include "app/update_window_provider.h"

namespace quibex {

namespace {
UpdateWindowProvider& update_window_provider_slot() {
    static UpdateWindowProvider provider;
    return provider;
}
}  // namespace

void set_update_window_provider(UpdateWindowProvider provider) {
    update_window_provider_slot() = std::move(provider);
}

const UpdateWindowProvider& update_window_provider() {
    return update_window_provider_slot();
}

}  // namespace quibex
