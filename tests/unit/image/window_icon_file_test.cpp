// Which icon file a window of the dark look gets.
#include <gtest/gtest.h>

#include <array>

#include "image/window_icon_file.h"
#include "png_fixtures.h"
#include "temp_dir.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;

// `dir` has to stay the first member, since the three paths after it are initialised from it. Only
// `temp` is created here; each test makes the icons folder when it needs it.
class WindowIconFileTest : public testing::Test {
  protected:
    WindowIconFileTest() { fs::create_directories(temp); }
    test::TempDir dir;
    fs::path png = dir.path() / "icons" / "icon_idle.png";
    fs::path ico = dir.path() / "icons" / "icon_idle.ico";
    fs::path temp = dir.path() / "temp";
};

TEST_F(WindowIconFileTest, AShippedIconFileWins) {
    fs::create_directories(ico.parent_path());
    test::write_bytes(ico, {0, 0, 1, 0});
    test::write_png(png, RgbaImage::filled(20, 20, 10, 20, 30, 255));
    EXPECT_EQ(window_icon_file(png, ico, temp), ico);
    // Both sources exist, so a converted file in `temp` would show that the picture was used
    // needlessly.
    EXPECT_FALSE(fs::exists(temp / "quibex_idle.ico"));
}

TEST_F(WindowIconFileTest, ThePictureBecomesAnIconFileWithFourSizes) {
    fs::create_directories(png.parent_path());
    test::write_png(png, RgbaImage::filled(100, 80, 10, 20, 30, 255));
    const auto file = window_icon_file(png, ico, temp);
    ASSERT_EQ(file, temp / "quibex_idle.ico");
    const auto bytes = test::read_bytes(*file);
    ASSERT_GE(bytes.size(), 6u + 4 * 16);
    EXPECT_EQ(bytes[4], 4);  // entries
    // An icon file has a 6-byte header and 16-byte entries that start with the width, so the
    // widths sit at offsets 6, 22, 38 and 54.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bytes[6 + 16 * i], (std::array<int, 4>{16, 32, 48, 64}[i])) << i;
}

TEST_F(WindowIconFileTest, NothingUsableGivesNoIcon) {
    EXPECT_FALSE(window_icon_file(png, ico, temp)) << "neither file";
    fs::create_directories(png.parent_path());
    // Just the first half of the 8-byte PNG signature.
    test::write_bytes(png, {0x89, 'P', 'N', 'G'});
    EXPECT_FALSE(window_icon_file(png, ico, temp)) << "a broken picture";
    // The picture is valid from here on, which leaves the missing target folder as the only reason
    // for failure.
    test::write_png(png, RgbaImage::filled(16, 16, 1, 2, 3, 255));
    EXPECT_FALSE(window_icon_file(png, ico, dir.path() / "no" / "temp")) << "nowhere to write";
}

}  // namespace
}  // namespace quibex
