#pragma once

#include <memory>
#include <string>

#include "config/config_store.h"
#include "fakes/fake_platform_manager.h"
#include "fakes/fake_token_store.h"
#include "service/service_client.h"
#include "temp_dir.h"

namespace quibex::test {

// A configuration store living entirely in a temp folder: an installed-run layout whose
// config.ini holds `config_ini`, the fake platform (user config under root/config) and an
// in-memory token store.
struct TestConfig {
    std::shared_ptr<FakePlatformManager> platform;
    std::shared_ptr<FakeTokenStore> tokens;
    std::shared_ptr<ConfigStore> store;
};

TestConfig make_test_config(const std::filesystem::path& root, const std::string& config_ini);

// The options behind such a store, with the platform and token store the caller brings (a real
// platform manager where the test needs the real lock test). Writes nothing.
ConfigOptions isolated_config_options(const std::filesystem::path& root,
                                      std::shared_ptr<PlatformManager> platform,
                                      std::shared_ptr<TokenStore> tokens);

}  // namespace quibex::test
