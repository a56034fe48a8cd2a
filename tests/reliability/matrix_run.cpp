/*
 * Runs the upload pipeline against a devserver and checks after each cycle where every input file
 * ended up. The constructor writes the configuration and inputs and stores their digests,
 * start_pipeline builds the manager and scheduler, and cycle drives one pass. The checks then
 * compare a census of the disk, the digests the service received and the receipts, matching files
 * by content digest rather than by name. The order of kInputs is shared by digests and the letters
 * string, so one index means the same file in each.
 */
#include "matrix_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <thread>

#include "auth/auth_app.h"
#include "common/sha256.h"
#include "fakes/fake_token_store.h"
#include "pipeline/receipt_book.h"
#include "platform/linux/linux_platform_manager.h"
#include "test_config.h"

namespace quibex::test {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// The same size and seed give the same bytes in every run, since the generator's sequence is fixed
// by the standard.
std::string random_bytes(std::uint64_t size, std::uint64_t seed) {
    std::mt19937_64 generator(seed);
    std::string out(size, '\0');
    for (auto& c : out)
        c = static_cast<char>(generator());
    return out;
}

}  // namespace

MatrixRun::MatrixRun() {
    write_file(tmp / "core" / "config.ini",
               "[AUTH]\nbatch_size = 2\n[DIRECTORIES]\nbase_dir = " + root().string() +
                   "\n[SETTINGS]\nupload_url = " + server.base_url() + "\n");
    // The real lock test: a file held open by another process must count as locked.
    const ConfigOptions options =
        isolated_config_options(tmp.path(),
                                std::make_shared<LinuxPlatformManager>(
                                    LinuxPlatformManager::Environment{tmp / "home", tmp / "xdg"}),
                                std::make_shared<FakeTokenStore>());
    config = std::make_shared<ConfigStore>(options);
    token = server.create_token();
    config->set_token(token);
    // Each input gets its own seed, 1 to 6, so that even the five files of equal size differ in
    // digest; equal digests would merge in the census.
    std::uint64_t seed = 1;
    for (const auto& input : kInputs) {
        const fs::path path = dropped_at(input);
        write_file(path, random_bytes(input.size, seed++));
        age_file(path, 120);
        // Taken before the pipeline exists, so it describes the content as dropped.
        digests.push_back(sha256_file_hex(path));
    }
}

fs::path MatrixRun::backup_root() const {
    return root() / config->get(key::backup_dir_name, "backup");
}

void MatrixRun::start_pipeline() {
    // The callback captures this, so the manager must not call it after the MatrixRun is gone.
    manager = std::make_shared<UploadManager>(
        config, make_service_client(config),
        [this](std::chrono::milliseconds d) { waits.push_back(d); });
    scheduler = std::make_unique<UploadScheduler>(
        config, manager,
        UploadSchedulerHooks{.auth_app =
                                 std::make_shared<AuthApp>(config, make_service_client(config))},
        nullptr, console);
}

void MatrixRun::cycle(std::optional<int> read_timeout) {
    // An exception is recorded as a test failure and the run goes on, so the later checks still
    // show the state of the files.
    EXPECT_NO_THROW(scheduler->run_upload_cycle(false, {}, read_timeout));
}

json MatrixRun::requests() {
    try {
        return server.requests();
    } catch (const std::exception&) {
        // With no requests to look at, settle returns at once and upload_statuses is empty.
        return json::array();  // the service is down
    }
}

void MatrixRun::settle() {
    // At most 1000 sleeps of 20 ms, about 20 seconds plus the time of the queries; after that it
    // returns without reporting a failure.
    for (int i = 0; i < 1000; ++i) {
        bool running = false;
        for (const auto& r : requests())
            running = running || r["status"].is_null();
        if (!running)
            return;
        std::this_thread::sleep_for(20ms);
    }
}

std::vector<int> MatrixRun::upload_statuses() {
    std::vector<int> out;
    for (const auto& r : requests()) {
        // A request still without a status is listed as -2, which keeps its position in the order.
        if (r["path"].get<std::string>().ends_with("/api/upload/multiple"))
            out.push_back(r["status"].is_null() ? -2 : r["status"].get<int>());
    }
    return out;
}

std::vector<std::string> MatrixRun::received_digests() {
    std::vector<std::string> out = received_before_reset_;
    try {
        for (const auto& r : server.received())
            out.push_back(r["sha256"].get<std::string>());
    } catch (const std::exception&) {
        // The service is down; it received nothing meanwhile.
    }
    return out;
}

void MatrixRun::heal_service() {
    // Must come before the reset. The result already includes the earlier snapshot, so it is
    // assigned, not appended; appending would count older deliveries twice and inflate
    // duplicates().
    received_before_reset_ = received_digests();
    server.reset();
    if (config->token().empty())
        config->set_token(token);
}

std::string MatrixRun::letters(const Census& census) const {
    std::string out;
    for (std::size_t i = 0; i < std::size(kInputs); ++i)
        out += place_letter(census.sightings(digests[i]), dropped_at(kInputs[i]));
    return out;
}

std::string MatrixRun::letters() const {
    return letters(census());
}

std::string MatrixRun::describe(const Census& census) const {
    std::ostringstream out;
    for (const auto& [digest, sighting] : census.by_digest)
        out << "  " << sighting.path.lexically_relative(tmp.path()).string() << "\n";
    return out.str();
}

void MatrixRun::expect_invariant(const std::string& when) {
    SCOPED_TRACE(when);
    // One census serves all the checks below, so they judge the same moment.
    const Census census = this->census();
    const std::string where = letters(census);
    EXPECT_EQ(where.find_first_of("!+?"), std::string::npos)
        << "every file exactly once, in a place of its own: " << where << "\n"
        << describe(census);
    const auto received = received_digests();
    for (std::size_t i = 0; i < digests.size(); ++i) {
        // For example, a 'B' at index 3 means ToVorsel/d.pdf is in the backup, so digests[3] must
        // be among the received ones.
        if (where[i] == 'B' && std::count(received.begin(), received.end(), digests[i]) == 0)
            ADD_FAILURE() << kInputs[i].relative << " is backed up, never received";
    }
    for (const auto& [digest, sighting] : census.by_digest) {
        // A truncated or altered copy of an input has a digest of its own and is caught here.
        if (std::count(digests.begin(), digests.end(), digest) == 0)
            ADD_FAILURE() << "left behind: " << sighting.path;
    }
    for (const auto& record : census.stale_records)
        ADD_FAILURE() << "staging record without its file: " << record;
    expect_receipts_for_backups(census, root() / "receipts");
}

void expect_receipts_for_backups(const Census& census, const std::filesystem::path& receipts) {
    std::map<std::string, std::string> receipted;  // kept path -> digest
    // If two receipts name the same kept path, the one read later counts. The lookup compares path
    // strings, so both sides must spell the path alike.
    for (const auto& receipt : ReceiptBook(receipts).read())
        receipted[receipt.kept] = receipt.delivery.sha256;
    for (const auto& [digest, sighting] : census.by_digest) {
        // The check goes from backup to receipt only; a receipt whose file is gone is not
        // reported.
        if (sighting.place != Place::Backup)
            continue;
        auto it = receipted.find(sighting.path.string());
        if (it == receipted.end()) {
            ADD_FAILURE() << "backed up without a receipt: " << sighting.path;
        } else if (it->second != digest) {
            ADD_FAILURE() << "the receipt of " << sighting.path << " names another digest";
        }
    }
}

bool MatrixRun::anything_pending() const {
    // Takes a fresh census; one input with any of these letters is enough.
    return letters().find_first_of("ST123456789") != std::string::npos;
}

int MatrixRun::duplicates() {
    std::map<std::string, int> times;
    for (const auto& d : received_digests())
        ++times[d];
    int extra = 0;
    // Digests a, a, b give counts 2 and 1, so extra is 1. A file never received has no entry and
    // so cannot lower the sum.
    for (const auto& [digest, n] : times)
        extra += n - 1;
    return extra;
}

}  // namespace quibex::test
