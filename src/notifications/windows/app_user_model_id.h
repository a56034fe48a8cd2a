#pragma once

#include <string>

namespace quibex::platform {

// Gives the process the AppUserModelID under which the shell groups its windows and shows its
// toasts. Throws std::runtime_error when the shell refuses it or lacks the call.
void set_app_user_model_id(const std::string& id);

}  // namespace quibex::platform
