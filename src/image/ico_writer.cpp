/*
 * Turns RGBA pictures into the bytes of an icon file and puts them on disk. encode_ico checks each
 * picture and renders it with bmp_entry before it lays out the directory, because the directory
 * needs the finished body sizes; the bodies then follow in the same order. Numbers are appended
 * byte by byte through put16 and put32, so the output is little-endian on any machine. Both
 * write_ico overloads end in encode_ico.
 */
#include "image/ico_writer.h"

#include <fstream>
#include <string>

namespace quibex {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t ICONDIR_BYTES = 6;
constexpr std::size_t ICONDIRENTRY_BYTES = 16;
constexpr std::size_t BITMAPINFOHEADER_BYTES = 40;

// Low byte first; bits above the sixteenth are dropped silently, so callers must keep the value in
// range.
void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Rows of the 1-bit mask are padded to whole 32-bit words.
std::size_t mask_row_bytes(int width) {
    // Rounds up to 32 pixels: a width of 48 gives (48 + 31) / 32 = 2 words, so 8 bytes.
    return ((static_cast<std::size_t>(width) + 31) / 32) * 4;
}

// BITMAPINFOHEADER, BGRA rows bottom to top, then the AND mask (1 = transparent).
std::vector<std::uint8_t> bmp_entry(const RgbaImage& image) {
    // The pixel reads below have no bounds check, so check_entry must have accepted the picture
    // first.
    const std::size_t w = static_cast<std::size_t>(image.width);
    const std::size_t h = static_cast<std::size_t>(image.height);
    std::vector<std::uint8_t> out;
    out.reserve(BITMAPINFOHEADER_BYTES + w * h * 4 + mask_row_bytes(image.width) * h);
    put32(out, BITMAPINFOHEADER_BYTES);
    put32(out, static_cast<std::uint32_t>(w));
    put32(out, static_cast<std::uint32_t>(h * 2));  // colour rows and mask rows together
    put16(out, 1);                                  // planes
    put16(out, 32);                                 // bits per pixel
    put32(out, 0);                                  // BI_RGB
    // For 16 x 16 this is 1024 colour bytes plus 16 mask rows of 4, so 1088.
    put32(out, static_cast<std::uint32_t>(w * h * 4 + mask_row_bytes(image.width) * h));
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    // The test comes before the decrement, so the body sees h - 1 down to 0 and the unsigned
    // counter ends the loop without a wrapped index.
    for (std::size_t row = h; row-- > 0;) {
        const std::uint8_t* p = image.pixels.data() + row * w * 4;
        for (std::size_t x = 0; x < w; ++x, p += 4)
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
    }
    for (std::size_t row = h; row-- > 0;) {
        std::vector<std::uint8_t> mask(mask_row_bytes(image.width), 0);
        const std::uint8_t* p = image.pixels.data() + row * w * 4;
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1. Only an alpha of
        // exactly 0 is masked out; an alpha of 1 still counts as drawn.
        for (std::size_t x = 0; x < w; ++x)
            if (p[x * 4 + 3] == 0)
                mask[x / 8] = static_cast<std::uint8_t>(mask[x / 8] | (0x80u >> (x % 8)));
        out.insert(out.end(), mask.begin(), mask.end());
    }
    return out;
}

void check_entry(const RgbaImage& image) {
    if (image.width < 1 || image.width > 256 || image.height < 1 || image.height > 256)
        throw ImageError("an icon entry must be 1 to 256 px per side, not " +
                         std::to_string(image.width) + "x" + std::to_string(image.height));
    // Comes after the side check, so the factors are known to be positive and small and the
    // product cannot overflow.
    if (image.pixels.size() !=
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
        throw ImageError("icon entry pixels do not match its size");
}

}  // namespace

std::vector<std::uint8_t> encode_ico(const std::vector<RgbaImage>& entries) {
    if (entries.empty())
        throw ImageError("an icon file needs at least one picture");
    if (entries.size() > 0xFFFF)
        throw ImageError("too many icon entries");
    std::vector<std::vector<std::uint8_t>> bodies;
    for (const auto& entry : entries) {
        check_entry(entry);
        bodies.push_back(bmp_entry(entry));
    }
    std::vector<std::uint8_t> out;
    put16(out, 0);  // reserved
    put16(out, 1);  // type: icon
    put16(out, static_cast<std::uint32_t>(entries.size()));
    // Offsets count from the start of the file. Four entries put the first body at 6 + 16 * 4 =
    // 70; a 16 x 16 body takes 40 + 1088 = 1128 bytes, so the second starts at 1198.
    std::size_t offset = ICONDIR_BYTES + ICONDIRENTRY_BYTES * entries.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // A side of 256 is written as 0: the field is one byte.
        out.push_back(static_cast<std::uint8_t>(entries[i].width & 0xFF));
        out.push_back(static_cast<std::uint8_t>(entries[i].height & 0xFF));
        out.push_back(0);  // no palette
        out.push_back(0);  // reserved
        put16(out, 1);     // planes
        put16(out, 32);    // bits per pixel
        put32(out, static_cast<std::uint32_t>(bodies[i].size()));
        put32(out, static_cast<std::uint32_t>(offset));
        offset += bodies[i].size();
    }
    for (const auto& body : bodies)
        out.insert(out.end(), body.begin(), body.end());
    return out;
}

void write_ico(const fs::path& path, const std::vector<RgbaImage>& entries) {
    // Encoding comes before opening, so a rejected picture throws while an existing file is still
    // untouched.
    const auto bytes = encode_ico(entries);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw ImageError("cannot create the icon file");
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late failure such as a full disk shows up in the stream
    // state only after this.
    out.close();
    if (!out)
        throw ImageError("writing the icon file failed");
}

void write_ico(const fs::path& path, const RgbaImage& image) {
    std::vector<RgbaImage> entries;
    // Each size is scaled from the original rather than from the previous result, so filtering
    // losses do not add up.
    for (int side : ICO_SIZES)
        entries.push_back(scale_image(image, side, side));
    write_ico(path, entries);
}

}  // namespace quibex
