#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace quibex::devserver {

// One file the service accepted and stored.
struct ReceivedFile {
    int request = 0;  // number of the upload request that carried it, from 1
    std::string relative_folder_path;
    std::string type;
    std::string file_name;    // as the client sent it
    std::string stored_path;  // below the received folder, with '/' separators
    std::uint64_t size = 0;
    std::string sha256;
    std::vector<std::string> fields;  // every part name of that request, in arrival order
};

class ReceivedLog {
  public:
    // Numbers upload requests from 1 (after each clear), whatever their outcome.
    int next_request_number();
    void add(ReceivedFile file);
    nlohmann::json to_json() const;
    void clear();

  private:
    mutable std::mutex mutex_;
    int last_request_ = 0;
    std::vector<ReceivedFile> files_;
};

}  // namespace quibex::devserver
