/*
 * Scans a mutex-guarded list of glob rules for a file name and returns a copy of the match, so
 * that a later clear() cannot invalidate the result.
 */
#include "reject_rules.h"

#include "glob_match.h"

namespace quibex::devserver {

void RejectRules::add(RejectRule rule) {
    std::lock_guard lock(mutex_);
    rules_.push_back(std::move(rule));
}

std::optional<RejectRule> RejectRules::match(const std::string& file_name) const {
    std::lock_guard lock(mutex_);
    for (const auto& rule : rules_) {
        if (glob_match(rule.pattern, file_name))
            return rule;
    }
    return std::nullopt;
}

void RejectRules::clear() {
    std::lock_guard lock(mutex_);
    rules_.clear();
}

}  // namespace quibex::devserver
