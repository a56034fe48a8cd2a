/*
 * Builds PNG and raw byte files for the image tests. RGBA pictures go through the stb encoder into
 * a byte vector, while indexed pictures are put together chunk by chunk here, with stb used just
 * for the zlib stream. Both kinds reach the disk through write_bytes, which throws when the file
 * cannot be opened.
 */
#include "png_fixtures.h"

#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace quibex::test {

namespace {

// Callback for the stb writer: context is the output vector, and appending keeps the result right
// however many pieces the data comes in.
void append_func(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// Bitwise CRC-32 as PNG wants it. When the low bit is 1, 0u - 1 gives an all-ones mask that lets
// the polynomial through; when it is 0, the mask is 0 and the step is a plain shift.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

void put_be32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
}

// `type` must point to at least four characters, as exactly four are copied.
void put_chunk(std::vector<std::uint8_t>& out, const char* type,
               const std::vector<std::uint8_t>& data) {
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    // Taken after the length is written, because a PNG chunk's CRC covers the type and data but
    // not the length.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_be32(out, crc32(out.data() + start, out.size() - start));
}

}  // namespace

std::vector<std::uint8_t> png_bytes(const RgbaImage& image, int channels) {
    std::vector<std::uint8_t> pixels;
    // The bound i + 3 admits whole pixels only: with 10 bytes the loop takes i = 0 and 4 and
    // leaves the last two bytes out.
    for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
        const std::uint8_t* p = image.pixels.data() + i;
        switch (channels) {
            case 1:
                pixels.push_back(p[0]);
                break;
            case 2:
                pixels.insert(pixels.end(), {p[0], p[3]});
                break;
            case 3:
                pixels.insert(pixels.end(), {p[0], p[1], p[2]});
                break;
            default:
                pixels.insert(pixels.end(), {p[0], p[1], p[2], p[3]});
                break;
        }
    }
    std::vector<std::uint8_t> out;
    if (!stbi_write_png_to_func(append_func, &out, image.width, image.height, channels,
                                pixels.data(), image.width * channels))
        throw std::runtime_error("PNG encoding failed");
    return out;
}

void write_png(const std::filesystem::path& path, const RgbaImage& image, int channels) {
    write_bytes(path, png_bytes(image, channels));
}

void write_palette_png(const std::filesystem::path& path, int width, int height,
                       const std::vector<std::array<std::uint8_t, 4>>& palette,
                       const std::vector<std::uint8_t>& indices) {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    put_be32(header, static_cast<std::uint32_t>(width));
    put_be32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 3, 0, 0, 0});  // 8 bits, indexed colour
    // PNG readers rely on this order: IHDR first, PLTE before tRNS, both before IDAT, and IEND
    // last.
    put_chunk(out, "IHDR", header);
    std::vector<std::uint8_t> plte;
    std::vector<std::uint8_t> trns;
    for (const auto& entry : palette) {
        plte.insert(plte.end(), {entry[0], entry[1], entry[2]});
        trns.push_back(entry[3]);
    }
    put_chunk(out, "PLTE", plte);
    put_chunk(out, "tRNS", trns);
    std::vector<std::uint8_t> raw;
    // `indices` must hold at least width * height entries, as the row iterators are not checked.
    // With width 3, row 2 copies entries 6 to 8 behind its filter byte.
    for (int row = 0; row < height; ++row) {
        raw.push_back(0);  // filter: none
        const auto begin = indices.begin() + static_cast<std::ptrdiff_t>(row) * width;
        raw.insert(raw.end(), begin, begin + width);
    }
    int zlen = 0;
    unsigned char* z = stbi_zlib_compress(raw.data(), static_cast<int>(raw.size()), &zlen, 8);
    put_chunk(out, "IDAT", std::vector<std::uint8_t>(z, z + zlen));
    // The compressed buffer belongs to the caller; put_chunk has already copied it.
    STBIW_FREE(z);
    put_chunk(out, "IEND", {});
    write_bytes(path, out);
}

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// A file that cannot be opened gives an empty vector, not an exception. The stream buffer
// iterators keep whitespace bytes, which formatted reading would skip.
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
}

}  // namespace quibex::test
