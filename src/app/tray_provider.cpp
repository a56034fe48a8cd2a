#include "app/tray_provider.h"

namespace quibex {

namespace {
TrayProvider& provider_slot() {
    static TrayProvider provider;
    return provider;
}
}  // namespace

void set_tray_provider(TrayProvider provider) {
    provider_slot() = std::move(provider);
}

const TrayProvider& tray_provider() {
    return provider_slot();
}

}  // namespace quibex
