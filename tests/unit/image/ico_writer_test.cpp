/*
 * Writes icons from a generated picture and decodes the bytes again by hand, so that the encoder
 * is not checked against itself. The small little-endian readers feed a directory parser, whose
 * entries then lead to the headers, colour rows and mask rows. A second test asks ImageMagick for
 * an independent opinion where it is installed, and the last covers the size limits and failing
 * writes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/path_text.h"
#include "image/ico_writer.h"
#include "png_fixtures.h"
#include "temp_dir.h"

namespace quibex {
namespace {

using test::TempDir;

// Reads through at(), so an offset past the end throws and fails the test instead of reading stray
// memory.
std::uint32_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b.at(at) | (b.at(at + 1) << 8);
}
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return le16(b, at) | (le16(b, at + 2) << 16);
}

struct Entry {
    int width, height, bits;
    std::size_t size, offset;
};

// Reads the directory back the way an icon loader does, checking that every entry lies
// inside the file and after the directory.
std::vector<Entry> parse_ico(const std::vector<std::uint8_t>& file) {
    EXPECT_EQ(le16(file, 0), 0u);
    EXPECT_EQ(le16(file, 2), 1u);
    const std::size_t count = le16(file, 4);
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        // The header takes 6 bytes and each directory entry 16, so the second entry starts at 22.
        const std::size_t at = 6 + 16 * i;
        // Width and height have one byte each, and 0 stands for 256.
        Entry e{file.at(at) == 0 ? 256 : file.at(at), file.at(at + 1) == 0 ? 256 : file.at(at + 1),
                static_cast<int>(le16(file, at + 6)), le32(file, at + 8), le32(file, at + 12)};
        // EXPECT is used because the ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_GE(e.offset, 6 + 16 * count);
        EXPECT_LE(e.offset + e.size, file.size());
        entries.push_back(e);
    }
    return entries;
}

// A 64 px picture: top-left quadrant fully transparent, the rest opaque orange.
RgbaImage quadrant_picture() {
    RgbaImage image = RgbaImage::filled(64, 64, 255, 128, 0, 255);
    // Only the alpha byte is cleared; the orange stays underneath, which the pixel check on the
    // transparent corner relies on.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            image.pixels[(static_cast<std::size_t>(y) * 64 + x) * 4 + 3] = 0;
    return image;
}

TEST(WriteIco, RoundTripsFourSizesAsBmpEntries) {
    TempDir dir;
    const auto path = dir / "icon.ico";
    write_ico(path, quadrant_picture());
    const auto file = test::read_bytes(path);
    const auto entries = parse_ico(file);
    ASSERT_EQ(entries.size(), 4u);
    const int sides[] = {16, 32, 48, 64};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(sides[i]);
        const Entry& e = entries[i];
        EXPECT_EQ(e.width, sides[i]);
        EXPECT_EQ(e.height, sides[i]);
        EXPECT_EQ(e.bits, 32);
        // BITMAPINFOHEADER: the height counts colour and mask rows.
        EXPECT_EQ(le32(file, e.offset), 40u);
        EXPECT_EQ(le32(file, e.offset + 4), static_cast<std::uint32_t>(sides[i]));
        EXPECT_EQ(le32(file, e.offset + 8), static_cast<std::uint32_t>(sides[i] * 2));
        // The mask has one bit per pixel, with rows padded to 4 bytes: 16 px gives 4 bytes, 48 px
        // gives 8. The 16 px entry therefore takes 40 + 1024 + 64 = 1128 bytes.
        const std::size_t mask_row = ((sides[i] + 31) / 32) * 4;
        EXPECT_EQ(e.size,
                  40 + static_cast<std::size_t>(sides[i]) * sides[i] * 4 + mask_row * sides[i]);
    }
    // The 64 px entry unscaled: rows are stored bottom up in BGRA order.
    const Entry& big = entries[3];
    const std::size_t colours = big.offset + 40;
    const auto bgra = [&](int x, int y) {
        // Row y of the picture lies at stored row 63 - y, so the top row comes last.
        const std::size_t at = colours + (static_cast<std::size_t>(63 - y) * 64 + x) * 4;
        return std::vector<int>{file[at], file[at + 1], file[at + 2], file[at + 3]};
    };
    EXPECT_EQ(bgra(0, 0), (std::vector<int>{0, 128, 255, 0}));  // top-left: transparent
    EXPECT_EQ(bgra(63, 63), (std::vector<int>{0, 128, 255, 255}));
    // The bottom-left corner differs from the top-left only in its row, so a picture stored upside
    // down would fail here.
    EXPECT_EQ(bgra(0, 63), (std::vector<int>{0, 128, 255, 255}));
    // The mask marks the transparent quadrant: top rows are stored last.
    const std::size_t mask = colours + 64 * 64 * 4;
    // Mask rows are 8 bytes long and the top one is row 63. Its first 4 bytes cover x from 0 to
    // 31, so byte 4 begins the opaque half.
    EXPECT_EQ(file[mask + 63 * 8], 0xFF);      // top row, first 8 pixels: transparent
    EXPECT_EQ(file[mask + 63 * 8 + 4], 0x00);  // top row, right half: opaque
    EXPECT_EQ(file[mask], 0x00);               // bottom row: opaque
}

TEST(WriteIco, OpensInImageMagick) {
#ifdef _WIN32
    GTEST_SKIP() << "ImageMagick is checked on the Linux build";
#else
    if (std::system("command -v identify >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "identify is not installed";
    TempDir dir;
    const auto path = dir / "icon.ico";
    write_ico(path, quadrant_picture());
    // Error output is merged into the pipe so that it shows up in the failure message.
    const std::string command = "identify '" + path_utf8(path) + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr)
        output += buffer;
    // pclose waits for the command and returns its status, so the output is read to its end first.
    EXPECT_EQ(pclose(pipe), 0) << output;
    for (const char* size : {"ICO 16x16", "ICO 32x32", "ICO 48x48", "ICO 64x64"})
        EXPECT_NE(output.find(size), std::string::npos) << size << " missing in:\n" << output;
#endif
}

TEST(EncodeIco, WritesSide256AsZeroAndRefusesWhatAnIconCannotHold) {
    const auto file = encode_ico({RgbaImage::filled(256, 256, 0, 0, 0, 255)});
    // Bytes 6 and 7 are the width and height of the first entry, right after the header.
    EXPECT_EQ(file[6], 0);
    EXPECT_EQ(file[7], 0);
    // Refused are an empty list, a side of 257 that does not fit the size byte, and 3 bytes of
    // pixels where 16 x 16 needs 1024.
    EXPECT_THROW(encode_ico({}), ImageError);
    EXPECT_THROW(encode_ico({RgbaImage::filled(257, 16, 0, 0, 0, 255)}), ImageError);
    EXPECT_THROW(encode_ico({RgbaImage{16, 16, std::vector<std::uint8_t>(3)}}), ImageError);
    TempDir dir;
    // The parent folder does not exist, and the writer must report that rather than return
    // normally.
    EXPECT_THROW(write_ico(dir / "missing" / "icon.ico", RgbaImage::filled(8, 8, 0, 0, 0, 255)),
                 ImageError);
}

}  // namespace
}  // namespace quibex
