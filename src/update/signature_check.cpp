/*
 * Decides whether an installer's signature counts as trusted, from the JSON a script printed.
 * Paths are first resolved and limited to ".exe"; the answer is then matched against a set of
 * upper-case thumbprints. Whatever is missing or of the wrong type in the answer leads to refusal.
 */
#include "update/signature_check.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "common/strings.h"
#include "update/release_settings.h"
#include "update/update_error.h"

namespace quibex {

namespace fs = std::filesystem;

namespace {

constexpr bool is_thumbprint(std::string_view text) {
    return text.size() == 40 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// An empty or mistyped setting would otherwise be a set holding "", which matches an answer
// without a signer.
static_assert(is_thumbprint(TRUSTED_SIGNER_THUMBPRINT),
              "QUIBEX_TRUSTED_SIGNER_THUMBPRINT must be 40 hexadecimal digits");

}  // namespace

std::set<std::string> trusted_signers() {
    return {to_upper(TRUSTED_SIGNER_THUMBPRINT)};
}

fs::path resolve_installer_path(const fs::path& path) {
    // Links are resolved before the extension test, so a link "setup.exe" pointing at "data.bin"
    // is refused.
    fs::path resolved = fs::canonical(path);
    if (to_lower(resolved.extension().string()) != ".exe") {
        throw UpdateError(UpdateErrorKind::invalid_data, "The update must be a Windows installer");
    }
    return resolved;
}

void check_signature_answer(std::string_view output, const std::set<std::string>& trusted) {
    output = without_byte_order_marks(output);
    const nlohmann::json answer = nlohmann::json::parse(output);

    bool accepted = false;
    // find is meaningful on an object only; an array or plain value skips the block and stays
    // unaccepted.
    if (answer.is_object()) {
        const auto status = answer.find("status");
        const auto timestamped = answer.find("timestamped");
        const auto thumbprint = answer.find("thumbprint");
        // An unsigned file yields a null thumbprint, which becomes "" here and fails the
        // signer.empty() test below.
        const std::string signer = thumbprint != answer.end() && thumbprint->is_string()
                                       ? to_upper(thumbprint->get<std::string>())
                                       : std::string();
        // The comparisons are typed: the text "true" or the number 1 does not equal the boolean
        // true.
        accepted = status != answer.end() && *status == "Valid" && timestamped != answer.end() &&
                   *timestamped == true && !signer.empty() && trusted.count(signer) > 0;
    }
    if (!accepted) {
        throw UpdateError(UpdateErrorKind::untrusted_signature,
                          std::string(UNTRUSTED_SIGNATURE_MESSAGE));
    }
}

}  // namespace quibex
