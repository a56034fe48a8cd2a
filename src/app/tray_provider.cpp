/*
 * Holds the one tray provider in a function-local static, empty until set_tray_provider replaces
 * it whole.
 */
#include "app/tray_provider.h"

namespace quibex {

namespace {
TrayProvider& tray_provider_slot() {
    static TrayProvider provider;
    return provider;
}
}  // namespace

void set_tray_provider(TrayProvider provider) {
    tray_provider_slot() = std::move(provider);
}

const TrayProvider& tray_provider() {
    return tray_provider_slot();
}

}  // namespace quibex
