#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quibex::test {

struct CurlResult {
    int exit_code = -1;  // curl's own: 0 on success, 28 time-out, 52/56 connection dropped...
    int status = 0;      // HTTP status, 0 when no answer arrived
    std::uint64_t downloaded = 0;  // body bytes received, also with -o
    std::string body;
};

// Runs the curl program with these arguments (each quoted for the shell) plus -sS, and
// collects its exit code, the HTTP status and the body. The arguments must not hold -w.
CurlResult run_curl(const std::vector<std::string>& args);

// One file of a multipart upload as curl should send it.
struct FormFile {
    FormFile(std::string folder, std::string document_type, std::filesystem::path local,
             std::string name = {})
        : relative_folder_path(std::move(folder)),
          type(std::move(document_type)),
          path(std::move(local)),
          file_name(std::move(name)) {}

    std::string relative_folder_path;
    std::string type;
    std::filesystem::path path;
    std::string file_name;  // empty: the name of `path`
};

// curl arguments for the fields of an upload in the order the protocol requires: all text
// fields (folder path, then type, per file), then the file parts.
std::vector<std::string> upload_form(const std::vector<FormFile>& files);

// Headers a client sends: bearer token (when not empty), application and device.
std::vector<std::string> client_headers(const std::string& token);

}  // namespace quibex::test
