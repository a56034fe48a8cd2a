#pragma once

#include <optional>
#include <string>

namespace quibex {

// What the update client concludes about a record from a check.
struct UpdateEvaluation {
    bool available = false;
    bool mandatory = false;
    std::optional<std::string> latest_version;
    std::string reason;

    bool operator==(const UpdateEvaluation&) const = default;
};

}  // namespace quibex
