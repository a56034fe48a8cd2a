/*
 * Loads picture files into RGBA for use as icons. decode_image_file reads the whole file through
 * read_whole_file, hands the bytes to stb_image and reports failures as ImageError.
 * load_icon_image wraps it for callers that need a picture whatever happens: it limits the size
 * and turns failures into a log line and the fallback picture.
 */
#include "image/icon_image.h"

#include <stb/stb_image.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/path_text.h"
#include "logging/log.h"

namespace quibex {

namespace fs = std::filesystem;

namespace {

// Icons are a few kilobytes; a file beyond this is not one and is not read into memory.
constexpr std::uintmax_t MAX_PICTURE_FILE_BYTES = 32 * 1024 * 1024;

std::vector<unsigned char> read_whole_file(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec)
        throw ImageError("cannot read the file: " + ec.message());
    // Checked before the read, so an oversized file costs no memory.
    if (size > MAX_PICTURE_FILE_BYTES)
        throw ImageError("file too large for a picture (" + std::to_string(size) + " bytes)");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ImageError("cannot open the file");
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    if (in.bad())
        throw ImageError("reading the file failed");
    return bytes;
}

}  // namespace

RgbaImage decode_image_file(const fs::path& path) {
    const auto bytes = read_whole_file(path);
    if (bytes.empty())
        throw ImageError("the file is empty");
    // stb_image takes the length as an int, so this keeps the cast below from changing the value.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX))
        throw ImageError("file too large for a picture");
    int width = 0;
    int height = 0;
    int channels_in_file = 0;
    // Four channels requested: stb_image expands palette, grey and RGB pictures itself.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                              &channels_in_file, 4),
        stbi_image_free);
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        throw ImageError(reason != nullptr ? reason : "unknown decoding error");
    }
    RgbaImage image{width, height, {}};
    const std::size_t count =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    // The pixels are copied because stb_image's buffer must go back through stbi_image_free, which
    // the unique_ptr does on return or if this copy throws.
    image.pixels.assign(pixels.get(), pixels.get() + count);
    return image;
}

RgbaImage load_icon_image(const fs::path& path) {
    const std::string shown = path_utf8(path);
    std::error_code ec;
    // With an error code, exists also gives false when the check itself fails, so such a path is
    // logged as missing.
    if (!fs::exists(path, ec)) {
        log::warning("Icon path missing: {}; using fallback", shown);
        return fallback_icon_image();
    }
    try {
        RgbaImage image = decode_image_file(path);
        // One side over the limit is enough: 128 x 32 becomes 64 x 64 and is stretched, while 64 x
        // 20 stays as it is.
        if (image.width > MAX_ICON_SIDE || image.height > MAX_ICON_SIDE)
            image = scale_image(image, MAX_ICON_SIDE, MAX_ICON_SIDE);
        return image;
    } catch (const std::exception& e) {
        log::error("Failed to load icon image '{}': {}", shown, e.what());
        return fallback_icon_image();
    }
}

}  // namespace quibex
