/*
 * Checks the key by which versions are ordered: which texts are accepted, which spellings mean the
 * same version and which version is newer. A version is three or four numbers, optionally followed
 * by RC and a candidate number.
 */
#include <gtest/gtest.h>

#include <compare>
#include <string>

#include "update/update_error.h"
#include "update/version_key.h"

namespace quibex {
namespace {

struct OrderCase {
    std::string older;
    std::string newer;
};

TEST(VersionKey, OrdersVersionsAsNumbersWithCandidatesBeforeTheirRelease) {
    const OrderCase cases[] = {
        {"1.2.3-RC1", "1.2.3"},
        {"1.2.3-RC9", "1.2.3-RC10"},
        {"1.9.9", "1.10.0"},
        {"1.1.9.9", "1.2.0-RC1"},
        {"1.2.0-RC1", "1.2.0"},
        {"1.2.3", "1.2.3.1"},
        {"1.2.3.9", "1.2.4-RC1"},
        {"1.2.3-RC2", "1.2.3.1-RC1"},
        {"9.9.9", "10.0.0"},
        // Far beyond 64 bits: still compared by value, never wrapped.
        {"1.2.18446744073709551615", "1.2.18446744073709551616"},
        {"99999999999999999999999.0.0", "100000000000000000000000.0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.older + " < " + c.newer);
        EXPECT_LT(version_key(c.older), version_key(c.newer));
        EXPECT_GT(version_key(c.newer), version_key(c.older));
    }
}

// A missing fourth number is zero, leading zeros do not count, and RC may follow directly, after a
// dot or after a hyphen, in either case: -rC02 is candidate 2.
TEST(VersionKey, SpellingsOfOneVersionAreEqual) {
    const std::pair<std::string, std::string> cases[] = {
        {"1.2.3", "1.2.3.0"},        {"1.2.3RC2", "1.2.3.RC2"}, {"1.2.3RC2", "1.2.3-rc2"},
        {"1.2.3-Rc2", "1.2.3-rC02"}, {"01.002.3", "1.2.3"},     {"1.2.3.0-RC1", "1.2.3-RC1"},
    };
    for (const auto& [a, b] : cases) {
        SCOPED_TRACE(a + " == " + b);
        EXPECT_EQ(version_key(a), version_key(b));
    }
}

TEST(VersionKey, RefusesTextsThatAreNotWholeVersions) {
    for (const std::string text :
         {"", "1.2", "1.2.3.", "1.2.3.4.5", "v1.2.3", "1.2.3 ", " 1.2.3", "1.2.3-", "1.2.3-RC",
          "1.2.3--RC1", "1.2.3.-RC1", "1.2.3-beta1", "1.2.3-RC1.1", "1..2.3", "1.2.3RC1RC2",
          "1.-2.3", "+1.2.3", "1.2.3\n", "\xd9\xa1.2.3"}) {
        SCOPED_TRACE("'" + text + "'");
        // The check and the conversion have to agree: a text that is_version_text refuses must
        // also make version_key throw. The quotes in the trace make stray blanks and the line
        // break visible.
        EXPECT_FALSE(is_version_text(text));
        try {
            version_key(text);
            ADD_FAILURE() << "accepted";
        } catch (const UpdateError& e) {
            EXPECT_STREQ(e.what(), "Invalid Quibex version");
            EXPECT_EQ(e.kind(), UpdateErrorKind::invalid_data);
        }
    }
}

}  // namespace
}  // namespace quibex
