#include <gtest/gtest.h>

#include "platform/open_folder.h"
#include "temp_dir.h"

namespace quibex {
namespace {

// Opening a real folder starts Explorer, which needs a desktop; only the refusal is tested.
TEST(OpenFolderTest, AFolderThatDoesNotExistIsReported) {
    test::TempDir tmp;
    try {
        platform::open_folder(tmp / "no such folder");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STRNE(e.what(), "");
    }
}

}  // namespace
}  // namespace quibex
