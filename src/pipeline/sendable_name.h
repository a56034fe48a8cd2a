#pragma once

#include <optional>
#include <string>

namespace quibex {

// Why the upload service would refuse a file of this (cleaned) name, or none. The service
// refuses the whole request for one such name, so such a file must never join a batch.
std::optional<std::string> unsendable_name_problem(const std::string& cleaned);

}  // namespace quibex
