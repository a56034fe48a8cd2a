#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quibex::devserver {

// A rule that makes the service refuse matching files inside an otherwise good upload.
struct RejectRule {
    std::string pattern;               // glob on the file name
    std::optional<std::string> error;  // without one the acknowledgement carries no "error"
};

class RejectRules {
  public:
    void add(RejectRule rule);
    // The first rule, in the order added, whose pattern matches the name.
    std::optional<RejectRule> match(const std::string& file_name) const;
    void clear();

  private:
    mutable std::mutex mutex_;
    std::vector<RejectRule> rules_;
};

}  // namespace quibex::devserver
