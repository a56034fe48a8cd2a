/*
 * Checks that a token survives saving and loading in the private file and in the secret service,
 * and which of the two the factory picks. Saving an empty token means removal in both stores. The
 * environment variable QUIBEX_KEYRING_TEST divides the tests: the secret service ones run only
 * when it is set, the fallback test only when it is not.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "platform/linux/file_token_store.h"
#include "platform/linux/secret_service_token_store.h"
#include "platform/platform_factory.h"
#include "temp_dir.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;

TEST(FileTokenStore, RoundTripIsPrivateAndEmptyRemoves) {
    test::TempDir tmp;
    FileTokenStore store(tmp / "token");
    EXPECT_FALSE(store.load().has_value());
    store.save("abc");
    EXPECT_EQ(store.load(), "abc");
    struct stat st {};
    ASSERT_EQ(::stat((tmp / "token").c_str(), &st), 0);
    // The mask drops the file type bits that stat puts in the same field; what remains must be
    // read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    store.save("");
    EXPECT_FALSE(fs::exists(tmp / "token"));
    EXPECT_FALSE(store.load().has_value());
}

// Runs only inside run_with_keyring.sh, against a private keyring.
TEST(SecretService, RoundTripSeparatedByConfigFolder) {
    if (std::getenv("QUIBEX_KEYRING_TEST") == nullptr)
        GTEST_SKIP() << "needs the private keyring";
    // Two folders stand for two configurations that share one keyring. Each store must see only
    // its own token, and removing the first must leave the second in place.
    test::TempDir a, b;
    SecretServiceTokenStore store_a(a.path()), store_b(b.path());
    ASSERT_TRUE(store_a.available());
    store_a.save("token-a");
    store_b.save("token-b");
    EXPECT_EQ(store_a.load(), "token-a");
    EXPECT_EQ(store_b.load(), "token-b");
    store_a.save("");
    EXPECT_FALSE(store_a.load().has_value());
    EXPECT_EQ(store_b.load(), "token-b");
    store_b.save("");
}

TEST(SecretService, FactoryPrefersItAndMovesAFileToken) {
    if (std::getenv("QUIBEX_KEYRING_TEST") == nullptr)
        GTEST_SKIP() << "needs the private keyring";
    test::TempDir tmp;
    // Leaves a token file behind as an earlier run without a keyring would; the factory must find
    // it under this same name in the folder it is given.
    FileTokenStore(tmp / "token").save("from-file");
    ::unsetenv("QUIBEX_TOKEN_STORE");
    auto store = PlatformFactory::create_token_store(tmp.path());
    EXPECT_EQ(store->describe(), "secret service");
    EXPECT_EQ(store->load(), "from-file");
    EXPECT_FALSE(fs::exists(tmp / "token")) << "the clear-text copy is gone";
    store->save("");
}

TEST(TokenStoreFactory, FallsBackToAPrivateFileWithoutSecretService) {
    if (std::getenv("QUIBEX_KEYRING_TEST") != nullptr)
        GTEST_SKIP() << "a keyring runs here";
    test::TempDir tmp;
    // The bus address names a socket that does not exist in the fresh folder, so no secret service
    // can be reached. Both settings are named objects because an unnamed one would be destroyed
    // before the factory is called.
    test::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (tmp / "no-bus").string());
    test::ScopedEnv force("QUIBEX_TOKEN_STORE", "auto");
    auto store = PlatformFactory::create_token_store(tmp.path());
    EXPECT_EQ(store->describe(), "private file " + (tmp / "token").string());
}

}  // namespace
}  // namespace quibex
