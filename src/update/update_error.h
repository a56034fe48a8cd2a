#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quibex {

// The kinds of failure the self-update code raises itself. Their names are what the update
// state records as "last_error" and what the download's single log line shows, so that no
// address or path from an untrusted manifest ever reaches a log file.
enum class UpdateErrorKind {
    invalid_data,         // a manifest, address, version, checksum or state that breaks the rules
    decode_error,         // a manifest that is not UTF-8 text
    http_status,          // an answer other than 200, redirects included
    size_limit,           // a manifest or installer larger than its cap
    checksum_mismatch,    // the installer's digest differs from the expected one
    untrusted_signature,  // Windows did not confirm a trusted, timestamped signature
    lock_timeout,         // the update state's inter-process lock was not obtained
    process_failed,       // the signature check could not run or exited with an error
    process_timeout,      // the signature check ran out of time
};

std::string_view update_error_kind_name(UpdateErrorKind kind);

// An update failure with an English message that the update window may show as it is.
class UpdateError : public std::runtime_error {
  public:
    UpdateError(UpdateErrorKind kind, const std::string& message)
        : std::runtime_error(message), kind_(kind) {}
    UpdateErrorKind kind() const { return kind_; }

  private:
    UpdateErrorKind kind_;
};

}  // namespace quibex
