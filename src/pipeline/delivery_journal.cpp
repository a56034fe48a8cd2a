#include "pipeline/delivery_journal.h"

#include <fstream>
#include <optional>
#include <regex>

#include <nlohmann/json.hpp>

#include "common/path_text.h"
#include "pipeline/path_below.h"
#include "platform/file_lock.h"
#include "platform/temporary_name.h"

namespace quibex {

namespace fs = std::filesystem;

namespace {

// A journal names at most one run's files; anything much larger is not one of ours.
constexpr std::uintmax_t kMaxJournalBytes = 64 * 1024 * 1024;

// The path below the staging area, or nothing when `relative` would lead out of it.
std::optional<fs::path> journal_entry_path(const fs::path& root, const std::string& relative) {
    const fs::path below = utf8_path(relative);
    // Not only is_absolute(): on Windows "/etc" has no drive and is not absolute, yet it
    // leaves the folder all the same.
    if (below.empty() || below.has_root_path())
        return std::nullopt;
    for (const auto& part : below) {
        if (part == ".." || part == ".")
            return std::nullopt;
    }
    return root / below;
}

}  // namespace

DeliveryJournal::DeliveryJournal(const fs::path& staging_root)
    // Random, so that journals of runs in this and earlier processes never share a file.
    : root_(staging_root),
      path_(staging_root / (".delivered-" + std::to_string(temporary_name_number()) + ".journal")) {
}

void DeliveryJournal::record(const std::vector<fs::path>& delivered) {
    std::string lines;
    for (const auto& file : delivered) {
        const fs::path relative = path_below(file, root_);
        if (relative.empty())
            continue;
        const auto generic = relative.generic_u8string();
        lines += nlohmann::json(std::string(generic.begin(), generic.end())).dump() + "\n";
    }
    if (!lines.empty())
        append_to_file(path_, lines, false);
}

void DeliveryJournal::discard() {
    std::error_code ec;
    fs::remove(path_, ec);
}

bool is_delivery_journal_name(const std::string& name) {
    static const std::regex pattern(R"(\.delivered-[0-9]+\.journal)");
    return std::regex_match(name, pattern);
}

DeliveryJournals read_delivery_journals(const fs::path& staging_root) {
    DeliveryJournals out;
    std::error_code ec;
    for (auto it = fs::directory_iterator(staging_root, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        std::error_code item_ec;
        if (!it->is_regular_file(item_ec) ||
            !is_delivery_journal_name(path_utf8(it->path().filename()))) {
            continue;
        }
        out.journals.push_back(it->path());
        if (it->file_size(item_ec) > kMaxJournalBytes || item_ec)
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos;
             start = end + 1) {
            try {
                const auto line = nlohmann::json::parse(text.substr(start, end - start));
                if (!line.is_string())
                    continue;
                if (auto path = journal_entry_path(staging_root, line.get<std::string>()))
                    out.delivered.insert(path->make_preferred());
            } catch (const nlohmann::json::exception&) {
                // A damaged line: its files are sent again, nothing worse.
            }
        }
    }
    return out;
}

}  // namespace quibex
