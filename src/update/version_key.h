#pragma once

#include <array>
#include <compare>
#include <string>
#include <string_view>

namespace quibex {

// The order of versions: major, minor, patch, fourth number (0 when absent), 1 for a final
// release or 0 for a release candidate, and the release-candidate number (0 when absent),
// compared from the left. Numbers compare by value however many digits they have, so no
// manifest can make a version wrap around.
class VersionKey {
  public:
    // Each element as decimal digits.
    explicit VersionKey(const std::array<std::string, 6>& elements);

    std::strong_ordering operator<=>(const VersionKey& other) const;
    bool operator==(const VersionKey& other) const = default;

  private:
    // Without leading zeros; zero is the empty text.
    std::array<std::string, 6> elements_;
};

// Whether the whole text is a version: three dot-separated numbers, an optional fourth, and
// an optional "RC<n>" suffix (any case) behind ".", "-" or nothing.
bool is_version_text(std::string_view text);

// The key of a version text; throws UpdateError "Invalid Quibex version" otherwise.
VersionKey version_key(std::string_view version);

}  // namespace quibex
