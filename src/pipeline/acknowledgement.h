#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quibex {

struct FailureRecord {
    std::filesystem::path path;
    std::string reason;
    bool operator==(const FailureRecord&) const = default;
};

struct BatchResult {
    std::vector<std::filesystem::path> delivered;
    std::vector<FailureRecord> failed;
};

// The outcome of a status-200 answer to a batch: every file of `files` delivered or failed with
// the service's reason, in batch order; nothing when the body is not an acknowledgement of
// exactly this batch (then every file of the batch is retained).
std::optional<BatchResult> judge_acknowledgement(const std::string& body,
                                                 const std::vector<std::filesystem::path>& files);

}  // namespace quibex
