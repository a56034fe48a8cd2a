#pragma once

#include <filesystem>
#include <memory>

#include "platform/token_store.h"

namespace quibex {

// The Secret Service when one answers, else a private file in the user configuration folder.
std::unique_ptr<TokenStore> create_linux_token_store(const std::filesystem::path& user_config_dir);

}  // namespace quibex
