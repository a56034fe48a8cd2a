// The acknowledgement judge on any answer body for a batch of 0 to 7 files: it either refuses
// the body or accounts for every file of the batch exactly once, in batch order, and never
// names a file outside the batch.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "pipeline/acknowledgement.h"

using quibex::fuzz::check;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::vector<fs::path> batch;
    for (int i = 0; i < data[0] % 8; ++i)
        batch.push_back(fs::path("/staging/ToVorsel") / ("file" + std::to_string(i) + ".pdf"));
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);

    const auto outcome = quibex::judge_acknowledgement(body, batch);
    if (!outcome)
        return 0;
    check(outcome->delivered.size() + outcome->failed.size() == batch.size(),
          "not every file of the batch is accounted for exactly once");
    std::size_t d = 0;
    std::size_t f = 0;
    for (const auto& file : batch) {
        const bool delivered = d < outcome->delivered.size() && outcome->delivered[d] == file;
        const bool failed = f < outcome->failed.size() && outcome->failed[f].path == file;
        check(delivered != failed, "a file is missing, named twice or out of batch order");
        if (delivered)
            ++d;
        if (failed) {
            check(!outcome->failed[f].reason.empty(), "a failure without reason");
            ++f;
        }
    }
    return 0;
}
