#pragma once

#include <string>
#include <vector>

namespace quibex {

// What a manual upload reports for its counts: the console line and the keyed notice.
struct UploadOutcome {
    std::string console_line;
    std::string title_key;
    std::string message_key;
    std::vector<std::string> args;
};

UploadOutcome describe_upload_outcome(int succeeded, int failed);

}  // namespace quibex
