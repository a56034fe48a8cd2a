/*
 * Maps each failure kind to a fixed name, independent of the error's message text.
 */
#include "update/update_error.h"

namespace quibex {

// The names do not simply follow the enumerators: process_failed gives "ProcessError". Without a
// default case, compilers can warn when a new kind lacks a name; the last return serves values
// outside the enumeration.
std::string_view update_error_kind_name(UpdateErrorKind kind) {
    switch (kind) {
        case UpdateErrorKind::invalid_data:
            return "InvalidData";
        case UpdateErrorKind::decode_error:
            return "DecodeError";
        case UpdateErrorKind::http_status:
            return "HTTPError";
        case UpdateErrorKind::size_limit:
            return "SizeLimit";
        case UpdateErrorKind::checksum_mismatch:
            return "ChecksumMismatch";
        case UpdateErrorKind::untrusted_signature:
            return "UntrustedSignature";
        case UpdateErrorKind::lock_timeout:
            return "LockTimeout";
        case UpdateErrorKind::process_failed:
            return "ProcessError";
        case UpdateErrorKind::process_timeout:
            return "ProcessTimeout";
    }
    return "UpdateError";
}

}  // namespace quibex
