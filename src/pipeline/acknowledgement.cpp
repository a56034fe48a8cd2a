#include "pipeline/acknowledgement.h"

#include <nlohmann/json.hpp>

namespace quibex {

namespace fs = std::filesystem;

std::optional<BatchResult> judge_acknowledgement(const std::string& body,
                                                 const std::vector<fs::path>& files) {
    // A JSON array of exactly one object per file, each with a boolean "success".
    const auto json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded() || !json.is_array() || json.size() != files.size())
        return std::nullopt;
    for (const auto& item : json) {
        if (!item.is_object() || !item.contains("success") || !item["success"].is_boolean())
            return std::nullopt;
    }
    BatchResult outcome;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& item = json[i];
        if (item["success"].get<bool>()) {
            outcome.delivered.push_back(files[i]);
            continue;
        }
        std::string error;
        if (item.contains("error") && item["error"].is_string())
            error = item["error"].get<std::string>();
        outcome.failed.push_back({files[i], error.empty() ? "Server rejected file" : error});
    }
    return outcome;
}

}  // namespace quibex
