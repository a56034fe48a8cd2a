#include "pipeline_fixture.h"

#include <fstream>

namespace quibex::test {

namespace fs = std::filesystem;

PipelineFixture::PipelineFixture() {
    config = make_test_config(tmp.path() / "cfg",
                              "[DIRECTORIES]\nbase_dir = " + root().string() +
                                  "\n[SETTINGS]\nupload_url = " + server.base_url() + "\n");
    config.store->set_token(server.create_token());
    manager = std::make_shared<UploadManager>(
        config.store, make_service_client(config.store),
        [this](std::chrono::milliseconds d) { waits.push_back(d); });
}

fs::path PipelineFixture::staged(const std::string& relative, std::uintmax_t size) {
    const fs::path path = temp() / relative;
    fs::create_directories(path.parent_path());
    { std::ofstream(path, std::ios::binary) << "x"; }
    fs::resize_file(path, size);
    return path;
}

std::vector<int> PipelineFixture::files_per_request() {
    std::map<int, int> counts;
    for (const auto& entry : server.received())
        ++counts[entry["request"].get<int>()];
    std::vector<int> out;
    for (const auto& [request, n] : counts)
        out.push_back(n);
    return out;
}

std::map<fs::path, std::string> reasons_by_path(const BatchResult& result) {
    std::map<fs::path, std::string> out;
    for (const auto& f : result.failed)
        out[f.path] = f.reason;
    return out;
}

}  // namespace quibex::test
