#pragma once

#include <exception>
#include <string>

namespace quibex {

// The short name of an error's kind, for "last_error" and log lines that must not carry the
// message (it may quote an address or a path): the update kinds, the transport kinds of
// http::TransportError, "FileNotFound" and "OSError" for file-system failures, "InvalidData"
// for unreadable JSON, and "Error" for anything else.
std::string error_kind_name(const std::exception& error);

}  // namespace quibex
