/*
 * Builds a configuration store on a test's temp folder and fakes. make_test_config() writes the
 * ini file, creates the fakes and hands them to isolated_config_options(), which also works alone
 * with other platform and token objects. Both functions must name the same path, core/config.ini
 * under root.
 */
#include "test_config.h"

namespace quibex::test {

ConfigOptions isolated_config_options(const std::filesystem::path& root,
                                      std::shared_ptr<PlatformManager> platform,
                                      std::shared_ptr<TokenStore> tokens) {
    ConfigOptions options;
    options.platform_manager = std::move(platform);
    options.token_store = std::move(tokens);
    options.config_file = root / "core" / "config.ini";
    options.packaged = true;
    options.args = std::vector<std::string>{};
    // Every variable looked up through this hook reads as unset, whatever the machine running the
    // test has set.
    options.getenv = [](const std::string&) { return std::nullopt; };
    options.locale_search = LocaleSearch{true, root / "runtime", root / "runtime"};
    return options;
}

TestConfig make_test_config(const std::filesystem::path& root, const std::string& config_ini) {
    write_file(root / "core" / "config.ini", config_ini);
    TestConfig config;
    config.platform = std::make_shared<FakePlatformManager>(root);
    config.tokens = std::make_shared<FakeTokenStore>();
    // The pointers are copied, so the fakes returned to the test are the same objects the options
    // carry.
    config.store = std::make_shared<ConfigStore>(
        isolated_config_options(root, config.platform, config.tokens));
    return config;
}

}  // namespace quibex::test
