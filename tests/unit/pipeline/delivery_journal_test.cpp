// The journal of acknowledged batches: what a run cut short leaves, and what the next orphan
// recovery makes of it (a backup, never a second upload).
#include "pipeline/delivery_journal.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "pipeline/failed_queue.h"
#include "pipeline/file_processor.h"
#include "temp_dir.h"
#include "test_config.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;

TEST(DeliveryJournal, NamesWhatWasRecordedAndPassesOverWhatIsTornOrForeign) {
    test::TempDir tmp;
    const fs::path root = tmp / "temp";
    fs::create_directories(root);
    DeliveryJournal journal(root);
    EXPECT_TRUE(is_delivery_journal_name(journal.path().filename().string()));
    // The second name holds a line break. The journal keeps one JSON text per line, so the break
    // has to be escaped there, or the entry would fall apart into two damaged lines.
    journal.record({root / "ToVorsel" / "a.pdf", root / "ToVorsel" / "sub" / "new\nline.pdf"});
    // The second file lies outside the staging area and is absent from the expected set, although
    // it was recorded.
    journal.record({root / "Scans" / "b.pdf", tmp / "outside.pdf"});
    // A line cut short by a kill, one damaged, and ones that would lead out of the area.
    std::string text = test::read_file(journal.path());
    // Added behind good lines: a path that climbs out, an absolute path, JSON that is not a text,
    // and a last line without its closing quote. Each is passed over by itself, and the entries
    // before them still count.
    text += "\"../escape.pdf\"\n\"/etc/passwd\"\n{\"not\": \"a path\"}\n\"ToVorsel/c.p";
    // The object is gone after this statement but its file stays, as after a run that never
    // discarded its journal.
    test::write_file(journal.path(), text);
    // A second journal (another run), and hidden files that are not journals.
    DeliveryJournal(root).record({root / "ToVorsel" / "d.pdf"});
    // Has a journal's name with a further ending, so it is neither counted nor read, and e.pdf is
    // not among the delivered.
    test::write_file(root / ".delivered-12.journal.tmp-3", "\"ToVorsel/e.pdf\"\n");

    const DeliveryJournals read = read_delivery_journals(root);
    EXPECT_EQ(read.journals.size(), 2u);
    const std::set<fs::path> expected = {root / "ToVorsel" / "a.pdf",
                                         root / "ToVorsel" / "sub" / "new\nline.pdf",
                                         root / "Scans" / "b.pdf", root / "ToVorsel" / "d.pdf"};
    EXPECT_EQ(read.delivered, expected);

    // Removes this run's file only; the other run's journal is the one still found.
    journal.discard();
    EXPECT_FALSE(fs::exists(journal.path()));
    EXPECT_EQ(read_delivery_journals(root).journals.size(), 1u);
}

class JournalRecovery : public ::testing::Test {
  protected:
    // root() is used here before the body runs, which works only because tmp is declared ahead of
    // config. The processor and the queue in turn need config, so the member order must stay.
    JournalRecovery()
        : config(test::make_test_config(tmp / "cfg",
                                        "[DIRECTORIES]\nbase_dir = " + root().string() + "\n")),
          processor(std::make_shared<FileProcessor>(config.store)),
          queue(config.store, processor, std::make_shared<SystemClock>()) {}

    fs::path root() const { return tmp / "root"; }
    fs::path temp() const { return root() / "System" / "temp"; }
    // A staged file with its record, as staging leaves it.
    fs::path staged(const std::string& name) {
        const fs::path file = temp() / "ToVorsel" / name;
        test::write_file(file, name);
        // original_path is where recovery can send the file back to.
        const nlohmann::json record = {
            {"original_path", (root() / "Upload Folders" / "ToVorsel" / name).string()},
            {"staged_at", "2026-12-16 10:00:00.000000"}};
        test::write_file(fs::path(file) += ".metadata", record.dump());
        return file;
    }
    // Searches at any depth, because the backup puts files in subfolders. The iterator throws when
    // there is no backup folder, so a backup that never happened fails the test loudly.
    bool backed_up(const std::string& name) const {
        for (auto it = fs::recursive_directory_iterator(root() / "backup");
             it != fs::recursive_directory_iterator(); ++it) {
            if (it->path().filename() == name)
                return true;
        }
        return false;
    }

    test::TempDir tmp;
    test::TestConfig config;
    std::shared_ptr<FileProcessor> processor;
    FailedQueue queue;
};

TEST_F(JournalRecovery, AJournalOfAnEndedRunIsBackedUpNotSentAgain) {
    fs::create_directories(root() / "Upload Folders" / "ToVorsel");
    const fs::path acknowledged = staged("acknowledged.pdf");
    const fs::path unanswered = staged("unanswered.pdf");
    DeliveryJournal journal(temp());
    // Only one of the two staged files is recorded; apart from their names, this is all that tells
    // them apart.
    journal.record({acknowledged});

    // No file is named as being in work, so both are orphans and the journal alone decides which
    // is backed up and which goes back.
    const auto returned = queue.recover_orphans({}, true);

    EXPECT_TRUE(backed_up("acknowledged.pdf"));
    EXPECT_FALSE(fs::exists(acknowledged));
    ASSERT_EQ(returned.size(), 1u) << "only the unanswered one goes back to be sent";
    EXPECT_EQ(returned[0].filename(), "unanswered.pdf");
    EXPECT_FALSE(fs::exists(unanswered));
    EXPECT_FALSE(fs::exists(journal.path())) << "its work is done";
}

TEST_F(JournalRecovery, TheJournalOfARunGoingOnStaysWithItsFiles) {
    const fs::path sent = staged("sent.pdf");
    const fs::path sending = staged("sending.pdf");
    DeliveryJournal journal(temp());
    journal.record({sent});

    // Both files are named as in work. The recorded one must not be backed up under the running
    // upload, and the journal has to stay, as that run still needs it.
    queue.recover_orphans({sent, sending}, false);

    EXPECT_TRUE(fs::exists(sent));
    EXPECT_TRUE(fs::exists(sending));
    EXPECT_TRUE(fs::exists(journal.path()));
}

}  // namespace
}  // namespace quibex
