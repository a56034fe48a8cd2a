#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "devserver.h"
#include "pipeline/upload_manager.h"
#include "test_config.h"

namespace quibex::test {

// An upload root in a temp folder, a devserver that knows this client's token, and an upload
// manager whose waits between attempts are recorded instead of slept.
class PipelineFixture {
  public:
    PipelineFixture();

    std::filesystem::path root() const { return tmp.path() / "root"; }
    std::filesystem::path temp() const { return root() / "System" / "temp"; }
    std::filesystem::path uploads(const std::string& category = "ToVorsel") const {
        return root() / "Upload Folders" / category;
    }
    // A file in the staging area, as staging would have left it (size bytes, sparse).
    std::filesystem::path staged(const std::string& relative, std::uintmax_t size = 1024);
    // Files per upload request, in request order.
    std::vector<int> files_per_request();
    std::string token() const { return config.store->token(); }

    TempDir tmp;
    DevServer server;
    TestConfig config;
    std::vector<std::chrono::milliseconds> waits;
    std::shared_ptr<UploadManager> manager;
};

std::map<std::filesystem::path, std::string> reasons_by_path(const BatchResult& result);

}  // namespace quibex::test
