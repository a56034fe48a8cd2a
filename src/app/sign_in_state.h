#pragma once

#include <atomic>
#include <utility>

namespace quibex {

// What the tray last learnt about the service and the token; read by the menu and the hover
// text on the GUI thread while checks on other threads replace it.
struct SignInState {
    std::atomic<bool> reachable{false};
    std::atomic<bool> valid{false};

    // Takes a (reachable, valid) answer of a token check whole.
    void set(std::pair<bool, bool> answer) {
        reachable = answer.first;
        valid = answer.second;
    }
};

}  // namespace quibex
