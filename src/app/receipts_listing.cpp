/*
 * Validates the date filter, reads the matching receipts from the folder derived from the store's
 * base path, and prints them. Usage errors and warnings go to `err`, so `out` carries nothing but
 * the listing.
 */
#include "app/receipts_listing.h"

#include <regex>

#include "app/mode_support.h"
#include "common/path_text.h"
#include "pipeline/receipt_book.h"

namespace quibex {

int run_receipts_listing(const CommandLine& cl, std::ostream& out, std::ostream& err) {
    const std::string since = cl.since.value_or("");
    static const std::regex date(R"(\d{4}-\d{2}-\d{2})");
    // The whole value must match, so 2024-5-1 ends with status 2 before a store is opened. An
    // empty value means no filter.
    if (!since.empty() && !std::regex_match(since, date)) {
        err << "Error: --since takes a date as YYYY-MM-DD, not \"" << since << "\"\n";
        return 2;
    }
    auto store = open_mode_store(cl);
    const ReceiptBook book(receipts_folder(utf8_path(store->get_base_path())));
    int damaged = 0;
    const auto receipts = book.read(since, &damaged);
    if (damaged > 0) {
        err << "Warning: " << damaged << " damaged receipt line(s) in " << path_utf8(book.folder())
            << " skipped\n";
    }
    // With --json an empty result prints nothing, so every output line stays a JSON object.
    if (cl.json) {
        for (const auto& receipt : receipts)
            out << receipt_line(receipt) << "\n";
    } else if (receipts.empty()) {
        out << "No receipts" << (since.empty() ? "" : " since " + since) << " in "
            << path_utf8(book.folder()) << "\n";
    } else {
        out << receipts_table(receipts);
    }
    out.flush();
    return 0;
}

}  // namespace quibex
