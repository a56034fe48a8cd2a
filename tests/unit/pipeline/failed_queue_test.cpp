// The failed-upload queue on its own, on a clock the test sets: which files go back to their
// folder with a retry marker, which are quarantined and why, and what a retry sends back.
#include "pipeline/failed_queue.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "common/time_format.h"
#include "pipeline/file_processor.h"
#include "quarantine_record.h"
#include "temp_dir.h"
#include "test_config.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Stands still, so a test's dates and the queue's idea of today cannot drift apart while it runs.
class StoppedClock final : public Clock {
  public:
    std::chrono::system_clock::time_point now() const override { return when; }
    // Starts at the real time; a test may set it to another.
    std::chrono::system_clock::time_point when = std::chrono::system_clock::now();
};

class FailedQueueTest : public ::testing::Test {
  protected:
    // The queue and its processor share one clock, so both see the same day. tmp and clock are
    // declared before the members built from them here, and must stay so.
    FailedQueueTest()
        : config(test::make_test_config(tmp / "cfg",
                                        "[DIRECTORIES]\nbase_dir = " + root().string() + "\n")),
          queue(config.store, std::make_shared<FileProcessor>(config.store, clock), clock) {}

    fs::path root() const { return tmp / "root"; }
    fs::path temp() const { return root() / "System" / "temp"; }
    fs::path uploads(const std::string& category = "ToVorsel") const {
        return root() / "Upload Folders" / category;
    }
    // The record of the quarantined file of that name, or null.
    json quarantine_record(const std::string& filename) const {
        return test::quarantine_record(root() / "System" / "Failed", filename);
    }

    test::TempDir tmp;
    std::shared_ptr<StoppedClock> clock = std::make_shared<StoppedClock>();
    test::TestConfig config;
    FailedQueue queue;
};

TEST_F(FailedQueueTest, RequeueQuarantineRules) {
    struct Case {
        std::string name;
        std::string reason;
        // Runs after the file is staged and just before requeue, the moment at which a user could
        // drop a newer copy.
        std::function<void()> before;
        std::string expected_in_source;  // empty: quarantined
        std::string quarantine_reason;
    };
    // The inner lambda takes the name by value, since it runs long after this call has returned
    // and a reference would dangle.
    const auto newer_copy = [&](const std::string& name) {
        return [this, name] { test::write_file(uploads() / name, "newer copy"); };
    };
    // A server error goes back with a marker, a.pdf as retry1__a.pdf. The size limit and the
    // orphan .dx_ are quarantined with their reason unchanged. For d.pdf and e.pdf the newer copy
    // decides: its reason replaces "HTTP 400" and fills in the empty one.
    const std::vector<Case> cases = {
        {"a.pdf", "Max retries reached (HTTP 503)", [] {}, "retry1__a.pdf", ""},
        {"b.pdf", "File exceeds maximum size limit (25MB)", [] {}, "",
         "File exceeds maximum size limit (25MB)"},
        {"c.pdf.dx_", "Orphan .dx_ file: pair c.pdf missing in same folder", [] {}, "",
         "Orphan .dx_ file: pair c.pdf missing in same folder"},
        {"d.pdf", "HTTP 400", newer_copy("d.pdf"), "",
         "File already exists in source directory (skipping recovery)"},
        {"e.pdf", "", newer_copy("e.pdf"), "",
         "File already exists in source directory (skipping recovery)"},
    };
    for (const auto& c : cases) {
        // Differs from "newer copy" and from the other cases, so the check below shows that this
        // very file came back.
        const std::string content = "failing " + c.name;
        // Staged as staging leaves a file: beside it, the record of where it came from.
        const fs::path staged = temp() / "ToVorsel" / c.name;
        test::write_file(staged, content);
        test::write_file(staged.string() + ".metadata",
                         json{{"original_path", (uploads() / c.name).string()},
                              {"staged_at", "2099-01-01 00:00:00.000000"}}
                             .dump());
        c.before();
        queue.requeue({{staged, c.reason}});
        EXPECT_FALSE(fs::exists(staged)) << c.name;
        EXPECT_FALSE(fs::exists(staged.string() + ".metadata")) << c.name;
        if (!c.expected_in_source.empty()) {
            EXPECT_EQ(test::read_file(uploads() / c.expected_in_source), content) << c.name;
        } else {
            const auto record = quarantine_record(c.name);
            // Ends the test when nothing was quarantined, before fields of a null record are read.
            ASSERT_FALSE(record.is_null()) << c.name;
            EXPECT_EQ(record["reason"], c.quarantine_reason) << c.name;
            // None of these names carries a retry marker, so the record starts from zero attempts.
            EXPECT_EQ(record["retry_count"], 0);
        }
    }

    // A taken retry name gets a time stamp, and a taken stamped name is never overwritten.
    test::write_file(uploads() / "retry1__f.pdf", "older attempt");
    const fs::path f = temp() / "ToVorsel" / "f.pdf";
    // Staged without a .metadata file: its place under temp/ToVorsel is what leads it back to the
    // ToVorsel upload folder.
    test::write_file(f, "this attempt");
    queue.requeue({{f, "HTTP 500"}});
    int stamped = 0;
    for (const auto& entry : fs::directory_iterator(uploads())) {
        const auto name = entry.path().filename().string();
        // The stamp sits between "retry1_" and "__f.pdf". The plain retry1__f.pdf matches both
        // ends as well, hence the last condition.
        if (name.starts_with("retry1_") && name.ends_with("__f.pdf") && name != "retry1__f.pdf")
            ++stamped;
    }
    EXPECT_EQ(stamped, 1);
    EXPECT_EQ(test::read_file(uploads() / "retry1__f.pdf"), "older attempt");
}

TEST_F(FailedQueueTest, RetryAllHonoursTheElevenDayRule) {
    // Builds what a quarantine leaves: a day folder, the category, then a folder for the one file
    // with its metadata.json. The day is counted back from the stopped clock that the queue also
    // reads.
    auto quarantine = [&](int days_ago, const std::string& name, const std::string& original) {
        const fs::path folder =
            root() / "System" / "Failed" /
            format_local(clock->when - std::chrono::hours(24 * days_ago), "%Y-%m-%d") / "Scans" /
            (name + "_10-00-00_000000");
        test::write_file(folder / name, name);
        // The count of 3 returns in the names below as retry3__, so a retry takes over the
        // recorded number without adding to it.
        json record = {{"filename", name}, {"original_path", original}, {"retry_count", 3}};
        test::write_file(folder / "metadata.json", record.dump());
    };
    // Ten days is inside the rule and twelve is past it, a day clear of the limit on either side.
    quarantine(10, "a.pdf", (uploads("Scans") / "a.pdf").string());
    quarantine(10, "a.pdf.dx_", (uploads("Scans") / "a.pdf.dx_").string());
    quarantine(12, "old.pdf", (uploads("Scans") / "old.pdf").string());
    // Gives no path to go back to, so the Scans folder it lies under has to supply the category.
    quarantine(1, "loose.pdf", "Unknown");
    // Four files, but a.pdf and a.pdf.dx_ are one pair: the pair, old.pdf and loose.pdf make 3.
    EXPECT_EQ(queue.count(), 3);
    EXPECT_EQ(queue.retry_all(), 2) << "a pair counts once";
    EXPECT_TRUE(fs::exists(uploads("Scans") / "retry3__a.pdf"));
    EXPECT_TRUE(fs::exists(uploads("Scans") / "retry3__a.pdf.dx_"));
    EXPECT_TRUE(fs::exists(uploads("Scans") / "retry3__loose.pdf"))
        << "category from the Failed tree";
    EXPECT_EQ(queue.count(), 1) << "the 12-day-old file stays";
}

}  // namespace
}  // namespace quibex
