// The fault matrix: upload cycles over a fixed set of files while the service or the machine
// misbehaves, then again once the fault is gone. After every cycle each file, known by its
// SHA-256, lies exactly once in the backup tree (and the service received it), in its source
// folder (with a retry marker once it failed), in the staging area awaiting recovery, or in
// the Failed tree; nothing else is left behind.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>

#include "local_faults.h"
#include "matrix_run.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using std::chrono::milliseconds;
using namespace std::chrono_literals;

using test::kInputs;
using test::MatrixRun;
using test::MiB;

using Heal = std::function<void()>;
using Fault = std::function<Heal(MatrixRun&)>;

Heal nothing_to_heal() {
    return {};
}

// Ends the fault by destroying what holds it.
Heal release(std::shared_ptr<void> holder) {
    return [holder]() mutable { holder.reset(); };
}

Fault upload_script(json responses) {
    return [responses](MatrixRun& run) {
        run.server.script("upload", responses);
        return nothing_to_heal();
    };
}

json repeat(const json& entry, int times) {
    json out = json::array();
    for (int i = 0; i < times; ++i)
        out.push_back(entry);
    return out;
}

Fault full_backup_file_system() {
    return [](MatrixRun& run) -> Heal {
        fs::create_directories(run.backup_root());
        if (auto tmpfs = test::SmallFileSystem::mount(run.backup_root(), 1 * MiB)) {
            std::shared_ptr<test::SmallFileSystem> shared(std::move(tmpfs));
            run.resources.push_back(shared);
            return [shared] { shared->grow(64 * MiB); };
        }
        // No mounting here: the backup root goes to another file system (so that a move into
        // it copies) and no file may grow past 1 MiB.
        const fs::path elsewhere = fs::path("/dev/shm") / run.tmp.path().filename();
        std::error_code ec;
        if (!fs::create_directories(elsewhere, ec) ||
            !test::on_different_devices(elsewhere, run.root().parent_path())) {
            return nullptr;
        }
        run.resources.push_back(std::shared_ptr<void>(nullptr, [elsewhere](void*) {
            std::error_code ignored;
            fs::remove_all(elsewhere, ignored);
        }));
        run.config->set(key::backup_dir_name, elsewhere.string());
        return release(std::make_shared<test::FileSizeLimit>(1 * MiB));
    };
}

Fault read_only(std::function<fs::path(const MatrixRun&)> folder) {
    return [folder](MatrixRun& run) {
        fs::create_directories(folder(run));
        return release(std::make_shared<test::ReadOnlyFolder>(folder(run)));
    };
}

struct Row {
    const char* name;
    Fault fault;
    int cycles = 1;
    std::optional<int> read_timeout = std::nullopt;
    // Statuses answered to the upload requests, in order; 0 is a dropped connection, -1 any.
    std::vector<int> statuses = {};
    std::vector<milliseconds> waits = {};
    // Where each input lies after the faulty cycles and after the healed ones (place_letter).
    const char* after_fault;
    const char* after_heal = "BBBBBB";
    std::function<void(MatrixRun&)> also = nullptr;
};

const Row kRows[] = {
    {.name = "TooManyRequestsStorm",
     .fault = upload_script(repeat({{"status", 429}}, 6)),
     .statuses = {429, 429, 429, 429, 429, 429, 200},
     .waits = {1s, 2s, 1s, 2s},
     .after_fault = "1111BB"},
    {.name = "TwoServerErrorsThenSuccess",
     .fault = upload_script(repeat({{"status", 500}}, 2)),
     .statuses = {500, 500, 200, 200, 200},
     .waits = {1s, 2s},
     .after_fault = "BBBBBB"},
    {.name = "PersistentUnavailability",
     .fault = upload_script(repeat({{"status", 503}}, 3)),
     .statuses = {503, 503, 503},
     .waits = {1s, 2s},
     .after_fault = "111111"},
    {.name = "ConnectionResetMidBody",
     .fault = upload_script(json::array({{{"reset_after_bytes", 1000}}})),
     .statuses = {0, 200, 200, 200},
     .waits = {1s},
     .after_fault = "BBBBBB"},
    {.name = "PersistentResets",
     .fault = upload_script(repeat({{"reset_after_bytes", 1000}}, 3)),
     .statuses = {0, 0, 0},
     .waits = {1s, 2s},
     .after_fault = "111111"},
    // The stalled request goes on after the client gave up and may still store its files.
    // The stall outlasts the 1 s read time-out by far (the client gives up 1 to 2 s into it).
    {.name = "StallPastTheReadTimeout",
     .fault = upload_script(json::array({{{"stall_ms", 10000}}})),
     .read_timeout = 1,
     .statuses = {-1, 200, 200, 200},
     .waits = {1s},
     .after_fault = "BBBBBB"},
    {.name = "ShortAcknowledgement",
     .fault = upload_script(json::array({{{"body", "[]"}}})),
     .statuses = {200, 200, 200},
     .after_fault = "11BBBB"},
    {.name = "AcknowledgementWithAnItemTooMany",
     .fault = upload_script(
         json::array({{{"body", R"([{"success": true}, {"success": true}, {"success": true}])"}}})),
     .statuses = {200, 200, 200},
     .after_fault = "11BBBB"},
    {.name = "AcknowledgementThatIsNoBoolean",
     .fault = upload_script(json::array({{{"body", R"([{"success": "true"}, {"success": 1}])"}}})),
     .statuses = {200, 200, 200},
     .after_fault = "11BBBB"},
    {.name = "RejectedFilesEndInTheFailedTree",
     .fault =
         [](MatrixRun& run) {
             run.server.reject("b.pdf", "Rejected by policy");
             run.server.reject("f.pdf");
             return nothing_to_heal();
         },
     .cycles = 4,
     .statuses = {200, 200, 200, 200, 200, 200},
     .after_fault = "BFBBBF",
     .after_heal = "BFBBBF"},
    {.name = "UnauthorizedInMidRun",
     .fault = upload_script(json::array({{{"status", 200}}, {{"status", 401}}})),
     .cycles = 2,
     .statuses = {200, 401},
     .after_fault = "BB1111",
     .also =
         [](MatrixRun& run) {
             EXPECT_EQ(run.config->token(), "")
                 << "401 clears the stored token, so the second cycle sends nothing";
         }},
    {.name = "ServiceDown",
     .fault = [](MatrixRun& run) -> Heal {
         run.server.stop();
         return [&run] { run.server.restart(); };
     },
     .cycles = 2,
     .statuses = {},
     .after_fault = "SSSSSS"},
    {.name = "BackupRootOnAFullFileSystem",
     .fault = full_backup_file_system(),
     .statuses = {200, 200, 200},
     .after_fault = "BBBBBT"},
    {.name = "BackupRootWithoutWritePermission",
     .fault = read_only([](const MatrixRun& run) { return run.backup_root(); }),
     .statuses = {200, 200, 200},
     .after_fault = "TTTTTT"},
    {.name = "SourceFolderWithoutWritePermission",
     .fault = read_only([](const MatrixRun& run) { return run.uploads() / "Scans"; }),
     .statuses = {200, 200},
     .after_fault = "SSBBBB"},
    {.name = "StagingAreaWithoutWritePermission",
     .fault = read_only([](const MatrixRun& run) { return run.root() / "System" / "temp"; }),
     .statuses = {},
     .after_fault = "SSSSSS"},
    {.name = "FileHeldOpenByAnotherProcess",
     .fault =
         [](MatrixRun& run) {
             return release(
                 std::make_shared<test::HeldOpenFile>(run.uploads() / "ToVorsel" / "d.pdf"));
         },
     .statuses = {200, 200, 200},
     .after_fault = "BBBSBB"},
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

bool statuses_match(const std::vector<int>& actual, const std::vector<int>& expected) {
    if (actual.size() != expected.size())
        return false;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (expected[i] != -1 && expected[i] != actual[i])
            return false;
    }
    return true;
}

std::string join(const std::vector<int>& values) {
    std::string out;
    for (int v : values)
        out += (out.empty() ? "" : ", ") + std::to_string(v);
    return "[" + out + "]";
}

class FaultMatrix : public ::testing::TestWithParam<Row> {};

TEST_P(FaultMatrix, EveryFileEndsExactlyOnce) {
    const Row& row = GetParam();
    MatrixRun run;
    Heal heal = row.fault(run);
    if (!heal && std::string(row.name) == "BackupRootOnAFullFileSystem")
        GTEST_SKIP() << "neither a tmpfs nor a second file system for the backup root";
    run.start_pipeline();
    for (int i = 1; i <= row.cycles; ++i) {
        run.cycle(row.read_timeout);
        run.expect_invariant("cycle " + std::to_string(i) + " with the fault");
    }
    run.settle();
    const auto statuses = run.upload_statuses();
    EXPECT_TRUE(statuses_match(statuses, row.statuses))
        << "upload requests answered " << join(statuses) << ", expected " << join(row.statuses);
    EXPECT_EQ(run.waits, row.waits) << "waits between attempts";
    EXPECT_EQ(run.letters(), row.after_fault) << run.describe(run.census());
    if (row.also)
        row.also(run);

    if (heal)
        heal();
    run.heal_service();
    for (int i = 1; i <= 5 && run.anything_pending(); ++i) {
        run.cycle(std::nullopt);
        run.expect_invariant("cycle " + std::to_string(i) + " after the fault");
    }
    run.settle();
    run.expect_invariant("at the end");
    EXPECT_EQ(run.letters(), row.after_heal) << run.describe(run.census());
    // At-least-once delivery: a lost acknowledgement means a second copy at the service.
    RecordProperty("duplicates", run.duplicates());
    std::cout << "[ duplicates ] " << row.name << ": " << run.duplicates() << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrix, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace quibex
