#pragma once

#include "platform/process_control.h"

namespace quibex {

// posix_spawn with an empty signal mask and default signal handling in the child, so a
// parent that blocks or ignores signals does not pass that on.
class LinuxProcessControl : public ProcessControl {
  public:
    std::unique_ptr<ChildProcess> start(const std::filesystem::path& program,
                                        const std::vector<std::string>& arguments) override;
};

}  // namespace quibex
