/*
 * Names an error by its dynamic type, trying one cast after another and returning at the first
 * match, so the order of the tests is part of the result.
 */
#include "update/error_kind.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <new>
#include <system_error>

#include "http/http_client.h"
#include "update/update_error.h"

namespace quibex {

std::string error_kind_name(const std::exception& error) {
    if (const auto* update = dynamic_cast<const UpdateError*>(&error))
        return std::string(update_error_kind_name(update->kind()));
    if (const auto* transport = dynamic_cast<const http::TransportError*>(&error))
        return transport->kind_name();
    // Must stay before the std::system_error test: filesystem_error derives from it, and a missing
    // file would otherwise be named "OSError".
    if (const auto* file = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
        return file->code() == std::errc::no_such_file_or_directory ? "FileNotFound" : "OSError";
    }
    if (dynamic_cast<const std::system_error*>(&error) != nullptr)
        return "OSError";
    if (dynamic_cast<const nlohmann::json::exception*>(&error) != nullptr)
        return "InvalidData";
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr)
        return "MemoryError";
    return "Error";
}

}  // namespace quibex
