/*
 * Checks that the DPAPI token store encrypts what it saves, gives it back unchanged and refuses a
 * file it did not write itself. The fixture places the file in a temporary folder, and the tests
 * read or overwrite it directly, behind the store's back.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <wincrypt.h>

#include "platform/platform_factory.h"
#include "platform/windows/dpapi_token_store.h"
#include "temp_dir.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;

class DpapiTokenStoreTest : public ::testing::Test {
  protected:
    fs::path blob() const { return tmp.path() / "config" / "token.dpapi"; }
    test::TempDir tmp;
    // Built from blob(), which reads tmp, so tmp must stay declared first.
    DpapiTokenStore store{blob()};
};

TEST_F(DpapiTokenStoreTest, RoundTripKeepsTheTokenOutOfTheFile) {
    EXPECT_EQ(store.load(), std::nullopt) << "nothing stored yet";
    const std::string token(64, 'a');
    // The second value holds UTF-8 bytes, a line break, a tab and a blank, and replaces the first
    // in the same file.
    for (const std::string& value : {token, std::string("Bearer \xC3\xBC\n\t x")}) {
        store.save(value);
        ASSERT_TRUE(fs::exists(blob()));
        EXPECT_EQ(test::read_file(blob()).find(value), std::string::npos) << "stored encrypted";
        EXPECT_EQ(DpapiTokenStore(blob()).load(), value) << "a second store reads it back";
    }
    store.save("");
    EXPECT_FALSE(fs::exists(blob())) << "an empty token removes the entry";
    EXPECT_EQ(store.load(), std::nullopt);
    EXPECT_NO_THROW(store.save("")) << "removing twice is fine";
}

// from_end counts from 1, the last byte, and must not exceed the size. XOR with a nonzero constant
// changes the byte whatever it held.
std::string flipped(std::string blob, std::size_t from_end) {
    const std::size_t at = blob.size() - from_end;
    blob[at] = static_cast<char>(blob[at] ^ 0x5A);
    return blob;
}

// The blob ends in the encrypted token and its signature; a change there must never yield a
// token. (Some header fields, such as the description, are not covered by Wine's signature.)
TEST_F(DpapiTokenStoreTest, ATamperedOrForeignBlobIsRefused) {
    store.save(std::string(64, 'b'));
    const std::string good = test::read_file(blob());
    // Keeps flipped(good, 100) inside the blob.
    ASSERT_GT(good.size(), 100u);

    std::string foreign;
    {
        std::string token(64, 'b');
        DATA_BLOB input{static_cast<DWORD>(token.size()), reinterpret_cast<BYTE*>(token.data())};
        DATA_BLOB output{};
        // Same user and same token, but the third argument, the optional entropy, is null.
        ASSERT_TRUE(CryptProtectData(&input, L"another program", nullptr, nullptr, nullptr,
                                     CRYPTPROTECT_UI_FORBIDDEN, &output));
        foreign.assign(reinterpret_cast<char*>(output.pbData), output.cbData);
        // DPAPI allocates the output, and the caller frees it with LocalFree once it is copied.
        LocalFree(output.pbData);
    }
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"signature changed", flipped(good, 1)},
        {"encrypted token changed", flipped(good, 100)},
        {"cut short", good.substr(0, good.size() / 2)},
        {"not a blob", "not a protected blob"},
        {"same user, without this program's entropy", foreign},
    };
    for (const auto& c : cases) {
        test::write_file(blob(), c.content);
        // Damage must throw; nullopt is the answer for a missing file.
        EXPECT_THROW(store.load(), TokenStoreError) << c.name;
    }
}

TEST_F(DpapiTokenStoreTest, FactoryStoresTheBlobInTheUserFolder) {
    auto made = PlatformFactory::create_token_store(tmp.path());
    EXPECT_EQ(made->describe(), "DPAPI");
    made->save("t0ken");
    EXPECT_TRUE(fs::exists(tmp.path() / "token.dpapi"));
    EXPECT_EQ(made->load(), "t0ken");
}

}  // namespace
}  // namespace quibex
