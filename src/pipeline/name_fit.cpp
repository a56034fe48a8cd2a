/*
 * Shortens names to a byte limit while keeping them distinct, by joining a cut stem, a digest tag
 * and a short extension.
 */
#include "pipeline/name_fit.h"

#include "common/sha256.h"

namespace quibex {

namespace {

// "~" and eight hex digits.
constexpr std::size_t kTagBytes = 9;
// A longer "extension" is part of the name, not a type worth keeping.
constexpr std::size_t kMaxKeptExtension = 16;

}  // namespace

std::string utf8_prefix(const std::string& text, std::size_t max_bytes) {
    if (text.size() <= max_bytes)
        return text;
    std::size_t cut = max_bytes;
    // Bytes of the form 10xxxxxx continue a character, so the cut moves back to a lead byte: "aé"
    // (3 bytes) cut to 2 gives "a".
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

std::string fit_name(const std::string& name, std::size_t max_bytes) {
    if (name.size() <= max_bytes)
        return name;
    std::string extension;
    // A leading dot starts a name, not an extension, hence dot > 0.
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0 &&
                                          name.size() - dot <= kMaxKeptExtension &&
                                          name.size() - dot + kTagBytes < max_bytes) {
        extension = name.substr(dot);
    }
    const std::string tag = "~" + sha256_hex(name).substr(0, kTagBytes - 1);
    // With 255 bytes and ".pdf", the stem may keep 255 - 4 - 9 = 242.
    const std::size_t budget =
        max_bytes > extension.size() + kTagBytes ? max_bytes - extension.size() - kTagBytes : 0;
    const std::string stem = name.substr(0, name.size() - extension.size());
    return utf8_prefix(stem, budget) + tag + extension;
}

}  // namespace quibex
