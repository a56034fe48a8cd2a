#pragma once

#include "platform/process_control.h"

namespace quibex {

// CreateProcessW with the program named as the application (never searched for), no inherited
// handles and no console window.
class WindowsProcessControl : public ProcessControl {
  public:
    std::unique_ptr<ChildProcess> start(const std::filesystem::path& program,
                                        const std::vector<std::string>& arguments) override;
};

}  // namespace quibex
