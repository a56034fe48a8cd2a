#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "http/http_client.h"
#include "update/installer_verifier.h"
#include "update/release_host.h"

namespace quibex {

inline constexpr std::uint64_t INSTALLER_SIZE_LIMIT = 1073741824;  // 1 GiB
inline constexpr const char* DOWNLOAD_DIR_PREFIX = "vorsel-update-";

// Downloads one installer from the release host into a new private folder and verifies it.
// Safe to run on several threads at once: each download has a folder of its own.
class InstallerDownload {
  public:
    InstallerDownload(http::HttpClient& http, const ReleaseHost& release,
                      InstallerVerifier& verifier, std::filesystem::path temp_root);

    // `source` is an installer address or a bare installer file name (then taken from
    // "/software/" on the release host). Returns the verified installer's path, which stays
    // for the installer run. Throws UpdateError, http::TransportError or a file error; a
    // failure leaves no folder or file behind.
    std::filesystem::path run(const std::string& source,
                              const std::optional<std::string>& expected_checksum) const;

  private:
    std::filesystem::path fetch(const std::string& url, const std::filesystem::path& target,
                                const std::optional<std::string>& checksum) const;

    http::HttpClient& http_;
    const ReleaseHost& release_;
    InstallerVerifier& verifier_;
    std::filesystem::path temp_root_;
};

}  // namespace quibex
