#include "test_config.h"

namespace quibex::test {

TestConfig make_test_config(const std::filesystem::path& root, const std::string& config_ini) {
    write_file(root / "core" / "config.ini", config_ini);
    TestConfig config;
    config.platform = std::make_shared<FakePlatformManager>(root);
    config.tokens = std::make_shared<FakeTokenStore>();
    ConfigOptions options;
    options.platform_manager = config.platform;
    options.token_store = config.tokens;
    options.config_file = root / "core" / "config.ini";
    options.packaged = true;
    options.args = std::vector<std::string>{};
    options.getenv = [](const std::string&) { return std::nullopt; };
    options.locale_search = LocaleSearch{true, root / "runtime", root / "runtime"};
    config.store = std::make_shared<ConfigFact>(options);
    return config;
}

}  // namespace quibex::test
