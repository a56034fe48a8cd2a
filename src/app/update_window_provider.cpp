#include "app/update_window_provider.h"

namespace quibex {

namespace {
UpdateWindowProvider& provider_slot() {
    static UpdateWindowProvider provider;
    return provider;
}
}  // namespace

void set_update_window_provider(UpdateWindowProvider provider) {
    provider_slot() = std::move(provider);
}

const UpdateWindowProvider& update_window_provider() {
    return provider_slot();
}

}  // namespace quibex
