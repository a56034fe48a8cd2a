/*
 * Writes small PNG files, loads them as icon images and compares the resulting RGBA pixels. Good
 * pictures are checked for size and colour; missing or broken ones must produce the grey fallback
 * and a log message instead of an exception. Scaling called directly is different: it throws
 * ImageError on bad arguments. The log is captured by an object that has to exist before the load
 * it observes.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/path_text.h"
#include "image/icon_image.h"
#include "log_capture.h"
#include "png_fixtures.h"
#include "temp_dir.h"

namespace quibex {
namespace {

using test::LogCapture;
using test::TempDir;

// Pixels lie row by row with 4 bytes each, so (1, 2) in a picture 3 wide starts at byte 28.
std::array<int, 4> pixel(const RgbaImage& image, int x, int y) {
    const auto* p = image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Left half red, right half blue: shows that channels, rows and columns survive scaling.
RgbaImage two_halves(int width, int height) {
    // With a width of 1 the split falls at column 0, so the single pixel is blue.
    RgbaImage image = RgbaImage::filled(width, height, 255, 0, 0, 255);
    for (int y = 0; y < height; ++y)
        for (int x = width / 2; x < width; ++x) {
            auto* p = image.pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
            p[0] = 0;
            p[2] = 255;
        }
    return image;
}

// Compares the whole pixel buffer, so a 32 x 32 picture of another colour does not pass as the
// fallback.
bool is_fallback(const RgbaImage& image) {
    const RgbaImage grey = fallback_icon_image();
    return image.width == 32 && image.height == 32 && image.pixels == grey.pixels;
}

TEST(LoadIconImage, ScalesOnlyWhatExceeds64PxToExactly64By64) {
    struct Case {
        int width, height, want_width, want_height;
    };
    // One side above 64 is enough to scale, and the proportions are not kept: 65 x 10 becomes 64 x
    // 64, which enlarges the short side. Smaller pictures are never enlarged.
    const Case cases[] = {
        {256, 256, 64, 64}, {48, 48, 48, 48},  {64, 64, 64, 64},
        {65, 10, 64, 64},   {10, 100, 64, 64}, {1, 1, 1, 1},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const RgbaImage source = two_halves(c.width, c.height);
        const auto path = dir / "pic.png";
        test::write_png(path, source);
        const RgbaImage loaded = load_icon_image(path);
        ASSERT_EQ(loaded.width, c.want_width);
        ASSERT_EQ(loaded.height, c.want_height);
        ASSERT_EQ(loaded.pixels.size(), static_cast<std::size_t>(c.want_width) * c.want_height * 4);
        if (c.width == c.want_width && c.height == c.want_height) {
            // Pictures within the limit must come through byte for byte, without resampling.
            EXPECT_EQ(loaded.pixels, source.pixels);
        } else {
            // The corners lie far from the border between red and blue, where blending could
            // change the values, so exact colours can be expected.
            EXPECT_EQ(pixel(loaded, 0, 0), (std::array<int, 4>{255, 0, 0, 255}));
            EXPECT_EQ(pixel(loaded, 63, 63), (std::array<int, 4>{0, 0, 255, 255}));
        }
    }
}

TEST(LoadIconImage, EveryColourModeBecomesRgba) {
    TempDir dir;
    RgbaImage source = RgbaImage::filled(3, 2, 200, 100, 50, 255);
    source.pixels[3] = 0;  // first pixel transparent
    struct Case {
        int channels;
        std::array<int, 4> first, second;
    };
    // Grey files are expected at 200, the source's red value, in all three colours. Modes without
    // alpha load as fully opaque, even for the pixel whose source alpha is 0.
    const Case cases[] = {
        {1, {200, 200, 200, 255}, {200, 200, 200, 255}},  // grey
        {2, {200, 200, 200, 0}, {200, 200, 200, 255}},    // grey with alpha
        {3, {200, 100, 50, 255}, {200, 100, 50, 255}},    // RGB
        {4, {200, 100, 50, 0}, {200, 100, 50, 255}},      // RGBA
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channels);
        test::write_png(dir / "mode.png", source, c.channels);
        const RgbaImage loaded = load_icon_image(dir / "mode.png");
        ASSERT_EQ(loaded.width, 3);
        ASSERT_EQ(loaded.height, 2);
        EXPECT_EQ(pixel(loaded, 0, 0), c.first);
        EXPECT_EQ(pixel(loaded, 1, 0), c.second);
    }

    // Indexed colour with a transparent palette entry.
    test::write_palette_png(dir / "palette.png", 2, 2, {{10, 20, 30, 255}, {0, 0, 0, 0}},
                            {0, 1, 1, 0});
    // The indices 0, 1, 1, 0 fill the picture row by row, so the transparent entry lands on (1, 0)
    // and (0, 1). Swapped rows and columns would not show here, but a wrong index order within a
    // row would.
    const RgbaImage palette = load_icon_image(dir / "palette.png");
    ASSERT_EQ(palette.width, 2);
    EXPECT_EQ(pixel(palette, 0, 0), (std::array<int, 4>{10, 20, 30, 255}));
    EXPECT_EQ(pixel(palette, 1, 0), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(pixel(palette, 0, 1), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(pixel(palette, 1, 1), (std::array<int, 4>{10, 20, 30, 255}));
}

TEST(LoadIconImage, MissingFileGivesGreyFallbackWithWarning) {
    TempDir dir;
    const auto path = dir / "icon_idle.png";
    LogCapture log;
    EXPECT_TRUE(is_fallback(load_icon_image(path)));
    // The log is compared as a whole, so a second message would fail the test too.
    EXPECT_EQ(log.text(), "Icon path missing: " + path_utf8(path) + "; using fallback\n");
    const RgbaImage grey = fallback_icon_image();
    EXPECT_EQ(pixel(grey, 31, 31), (std::array<int, 4>{128, 128, 128, 255}));
}

TEST(LoadIconImage, BrokenFilesGiveFallbackAndNameTheFile) {
    TempDir dir;
    const auto good = test::png_bytes(RgbaImage::filled(20, 20, 1, 2, 3, 255));
    // Half of a valid file still begins with the right signature, so the error has to be noticed
    // later, while decoding.
    const std::vector<std::uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
    std::vector<std::uint8_t> bad_header = good;
    bad_header[1] = 'X';  // no longer the PNG signature
    // A header claiming a picture far beyond any icon is refused before memory is taken.
    const auto too_wide = test::png_bytes(RgbaImage::filled(9000, 1, 0, 0, 0, 255), 1);
    const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"truncated", truncated},
        {"bad signature", bad_header},
        {"too wide", too_wide},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const auto path = dir / "broken.png";
        test::write_bytes(path, bytes);
        // A new capture for each round keeps a message from an earlier case from satisfying this
        // one; the path is the same every time.
        LogCapture log;
        EXPECT_TRUE(is_fallback(load_icon_image(path)));
        // Only the start is compared, because the reason after the colon depends on the kind of
        // damage.
        EXPECT_TRUE(log.contains("Failed to load icon image '" + path_utf8(path) + "': "))
            << log.text();
    }
    // A folder where the file should be: it exists, yet it is no picture.
    std::filesystem::create_directory(dir / "folder.png");
    LogCapture log;
    // This takes the load-failure message, not the one for a missing path, since the path does
    // exist.
    EXPECT_TRUE(is_fallback(load_icon_image(dir / "folder.png")));
    EXPECT_TRUE(log.contains("Failed to load icon image '")) << log.text();
}

TEST(ScaleImage, RefusesPixelsThatDoNotMatchTheSize) {
    // A 4 x 4 picture needs 64 bytes; with only 10, scaling would read past the end of the buffer
    // if the size were not checked first.
    RgbaImage bad{4, 4, std::vector<std::uint8_t>(10)};
    EXPECT_THROW(scale_image(bad, 2, 2), ImageError);
    // Here the pixels are valid and the target width of 0 is what must be refused.
    EXPECT_THROW(scale_image(RgbaImage::filled(4, 4, 0, 0, 0, 0), 0, 2), ImageError);
}

}  // namespace
}  // namespace quibex
