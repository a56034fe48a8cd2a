#pragma once

#include <memory>
#include <string>

#include "config/config_fact.h"
#include "platform/fake/fake_platform_manager.h"
#include "platform/fake/fake_token_store.h"
#include "temp_dir.h"

namespace quibex::test {

// A configuration store living entirely in a temp folder: an installed-run layout whose
// config.ini holds `config_ini`, the fake platform (user config under root/config) and an
// in-memory token store.
struct TestConfig {
    std::shared_ptr<FakePlatformManager> platform;
    std::shared_ptr<FakeTokenStore> tokens;
    std::shared_ptr<ConfigFact> store;
};

TestConfig make_test_config(const std::filesystem::path& root, const std::string& config_ini);

}  // namespace quibex::test
