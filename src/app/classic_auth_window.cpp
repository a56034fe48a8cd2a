/*
 * Holds the one registered window function for the process in a function-local static, which is
 * created on first use and so is ready however early a registration comes; a later registration
 * replaces the earlier one.
 */
#include "app/classic_auth_window.h"

namespace quibex {

namespace {
ClassicAuthWindow& registered() {
    static ClassicAuthWindow window;
    return window;
}
}  // namespace

void set_classic_auth_window(ClassicAuthWindow window) {
    registered() = std::move(window);
}

const ClassicAuthWindow& classic_auth_window() {
    return registered();
}

}  // namespace quibex
