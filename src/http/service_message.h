#pragma once

#include <string>

namespace quibex {

// What an error answer of the service says, fit for one log or console line: the "message"
// (or "Message", "error", "title", "detail") of a JSON object, else the start of the body,
// with control characters replaced. Empty when the body says nothing.
std::string service_message(const std::string& body);

}  // namespace quibex
