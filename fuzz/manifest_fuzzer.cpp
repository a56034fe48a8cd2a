// The release manifest and the installer-address check on any text. Whatever they accept is an
// HTTPS address on the release host, without port, user, or a query or fragment that says
// anything, naming an installer whose version has a key; a refusal is always an UpdateError.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/strings.h"
#include "fuzz_check.h"
#include "update/installer_info.h"
#include "update/parse_manifest.h"
#include "update/update_error.h"
#include "update/version_key.h"

using quibex::PendingUpdate;
using quibex::UpdateError;
using quibex::fuzz::check;

namespace {

constexpr std::string_view kHost = "downloads.vorsel.example";

void check_accepted(const PendingUpdate& update, const std::string& context) {
    const std::string& url = update.download_url;
    const std::string prefix = "https://" + std::string(kHost) + "/";
    check(url.size() > prefix.size() && quibex::to_lower(url.substr(0, 8)) == "https://" &&
              url.substr(8, kHost.size() + 1) == std::string(kHost) + "/",
          context + ": accepted an address off the release host: " + url);
    // An empty query or fragment ("...exe?", "...exe#") is none, as URL splitters read it.
    std::string bare = url;
    if (bare.ends_with('#'))
        bare.pop_back();
    if (bare.ends_with('?'))
        bare.pop_back();
    check(bare.find_first_of("?#@ \t\r\n") == std::string::npos,
          context + ": accepted an address with a query, fragment, user or blank: " + url);
    try {
        (void)quibex::version_key(update.version);
    } catch (const UpdateError&) {
        quibex::fuzz::property_failed(context +
                                      ": accepted version without a key: " + update.version);
    }
    check(url.find(update.version) != std::string::npos,
          context + ": the version is not taken from the address");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const PendingUpdate update = quibex::parse_manifest(text, kHost);
        check_accepted(update, "manifest");
        // The address the manifest named passes the address check on its own, unchanged.
        const PendingUpdate direct = quibex::installer_info(update.download_url, kHost);
        check(direct == update, "the manifest's entry and its address disagree");
    } catch (const UpdateError&) {
    }
    try {
        const PendingUpdate update = quibex::installer_info(text, kHost);
        check_accepted(update, "address");
        check(update.download_url == text, "the address is not kept unchanged");
    } catch (const UpdateError&) {
    }
    return 0;
}
