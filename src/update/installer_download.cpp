#include "update/installer_download.h"

#include <algorithm>
#include <exception>

#include "common/sha256.h"
#include "common/strings.h"
#include "platform/file_lock.h"
#include "update/installer_info.h"
#include "update/partial_file.h"
#include "update/private_temp_dir.h"
#include "update/update_error.h"
#include "update/url_parts.h"

namespace quibex {

namespace fs = std::filesystem;

namespace {

// The trimmed, lower-cased digest; throws for anything but 64 hex digits (an empty text too).
std::string normalized_checksum(const std::string& checksum) {
    std::string digits = to_lower(trim(checksum));
    const bool valid = digits.size() == 64 && std::all_of(digits.begin(), digits.end(), [](char c) {
                           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                       });
    if (!valid)
        throw UpdateError(UpdateErrorKind::invalid_data, "Invalid SHA-256 checksum");
    return digits;
}

}  // namespace

InstallerDownload::InstallerDownload(http::HttpClient& http, const ReleaseHost& release,
                                     InstallerVerifier& verifier, fs::path temp_root)
    : http_(http), release_(release), verifier_(verifier), temp_root_(std::move(temp_root)) {}

fs::path InstallerDownload::run(const std::string& source,
                                const std::optional<std::string>& expected_checksum) const {
    if (source.empty())
        throw UpdateError(UpdateErrorKind::invalid_data, "Missing installer filename");
    // The scheme in any case: the manifest's "HTTPS://" addresses are valid entries too.
    const bool is_address = iequals(std::string_view(source).substr(0, 8), "https://");
    const std::string url =
        is_address ? source : "https://" + release_.name + "/software/" + source;
    // Only the release host and the installer name pattern pass; nothing is requested before.
    installer_info(url, release_.name);
    std::optional<std::string> checksum;
    if (expected_checksum)
        checksum = normalized_checksum(*expected_checksum);

    const fs::path folder = create_private_temp_dir(temp_root_, DOWNLOAD_DIR_PREFIX);
    try {
        return fetch(url, folder / installer_file_name(url), checksum);
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        throw;
    }
}

fs::path InstallerDownload::fetch(const std::string& url, const fs::path& target,
                                  const std::optional<std::string>& checksum) const {
    fs::path partial = target;
    partial += ".part";
    // The backend streams the body before it reports the status, so the file exists before
    // the answer does; a refused answer's bytes go with the folder.
    PartialFile file = PartialFile::create(partial);
    Sha256 digest;
    std::uint64_t size = 0;
    bool too_large = false;
    std::exception_ptr write_error;

    http::Request request;
    request.url = release_.connection_url(split_url(url).path);
    request.connect_timeout = std::chrono::seconds(30);
    request.read_timeout = std::chrono::seconds(300);
    request.verify = true;
    request.ca_file = release_.ca_file;
    request.follow_redirects = false;
    // Runs inside the HTTP backend: it must not throw, so failures stop the transfer instead.
    request.on_body_chunk = [&](const char* data, std::size_t length) {
        if (length == 0)
            return true;
        size += length;
        if (size > INSTALLER_SIZE_LIMIT) {
            too_large = true;
            return false;
        }
        try {
            file.write(data, length);
        } catch (...) {
            write_error = std::current_exception();
            return false;
        }
        digest.update(data, length);
        return true;
    };

    http::Response response;
    try {
        response = http_.send(request);
    } catch (const http::TransportError&) {
        if (!too_large && !write_error)
            throw;
    }
    if (too_large) {
        throw UpdateError(UpdateErrorKind::size_limit,
                          "Installer exceeds the 1 GiB download limit");
    }
    if (write_error)
        std::rethrow_exception(write_error);
    if (response.status != 200) {
        throw UpdateError(UpdateErrorKind::http_status,
                          "Update download returned HTTP " + std::to_string(response.status));
    }
    file.close();
    if (checksum && digest.hex_digest() != *checksum)
        throw UpdateError(UpdateErrorKind::checksum_mismatch, "Installer checksum mismatch");

    replace_file(partial, target);
    verifier_.verify(target);
    return target;
}

}  // namespace quibex
