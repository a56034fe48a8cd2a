#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace quibex {

// Which staged files the service has acknowledged in one upload run, kept in a hidden file of
// the staging area until the run has backed them up. One appended write per acknowledged batch
// is all that stands between the answer and the next request, where marking every file's own
// record took a rewrite and a rename per file. A run cut short leaves the journal behind; the
// next orphan recovery backs up what it names instead of sending it again.
//
// Each line is one JSON string: the staged file's path below the staging area, with "/". A
// line cut short by a crash has no line end and counts for nothing (its files go out again).
class DeliveryJournal {
  public:
    explicit DeliveryJournal(const std::filesystem::path& staging_root);
    DeliveryJournal(const DeliveryJournal&) = delete;
    DeliveryJournal& operator=(const DeliveryJournal&) = delete;

    // Appends the files in one write (the file is made by the first). Files outside the
    // staging area are left out. Throws std::filesystem::filesystem_error.
    void record(const std::vector<std::filesystem::path>& delivered);
    // Removes the journal, once nothing in it is needed any more.
    void discard();
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path root_;
    std::filesystem::path path_;
};

// Whether `name` is a journal's file name (".delivered-<number>.journal").
bool is_delivery_journal_name(const std::string& name);

// The journals lying directly in the staging area, and the staged files they name (full
// paths). A line that is torn, damaged or points outside the staging area is passed over.
struct DeliveryJournals {
    std::vector<std::filesystem::path> journals;
    std::set<std::filesystem::path> delivered;
};
DeliveryJournals read_delivery_journals(const std::filesystem::path& staging_root);

}  // namespace quibex
