/*
 * Puts upload progress and sign-in facts into words for the hover text, the menu's first line and
 * the terminal, and limits how often progress is shown. Apart from the throttle, which remembers
 * its last admitted time, the functions keep no state.
 */
#include "app/upload_progress_text.h"

#include <algorithm>

#include "localization/placeholders.h"

namespace quibex {

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

std::string mb_done(const UploadProgress& p) {
    return std::to_string(p.bytes_done / kMiB);
}

std::string mb_total(const UploadProgress& p) {
    // Adding one byte less than a MiB rounds up: 1 byte gives 1, exactly 1 MiB gives 1, and one
    // byte more gives 2.
    return std::to_string((p.bytes_total + kMiB - 1) / kMiB);
}

}  // namespace

std::string progress_hover_text(const UploadProgress& progress, const Translate& translate) {
    return fill_placeholders(
        translate("upload_progress_hover", "Uploading {0} of {1} files ({2} of {3} MB)"),
        {std::to_string(progress.files_done), std::to_string(progress.files_total),
         mb_done(progress), mb_total(progress)});
}

std::string menu_status_line(const TrayMenuFacts& facts, const Translate& translate) {
    if (!facts.signed_in)
        return translate("status_signed_out", "Not signed in");
    if (facts.upload) {
        return fill_placeholders(
            translate("status_uploading", "Uploading {0} of {1} files"),
            {std::to_string(facts.upload->files_done), std::to_string(facts.upload->files_total)});
    }
    if (facts.failed_files > 0) {
        return fill_placeholders(translate("status_files_failed", "{0} files failed"),
                                 {std::to_string(facts.failed_files)});
    }
    if (facts.account.empty())
        return "";
    return fill_placeholders(translate("status_signed_in", "Signed in as {0}"), {facts.account});
}

std::string terminal_progress_bar(const UploadProgress& progress, int width) {
    // At least 1, so that a run of zero bytes does not divide by zero.
    const std::uint64_t total = std::max<std::uint64_t>(progress.bytes_total, 1);
    // 52 of 120 MB at width 30 fill 13 places. The cap at width keeps the count of blanks from
    // going negative when more bytes are done than were announced.
    const auto filled = static_cast<int>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(width),
                                progress.bytes_done * static_cast<std::uint64_t>(width) / total));
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(width - filled), ' ') + "] " +
           std::to_string(progress.files_done) + "/" + std::to_string(progress.files_total) +
           " files  " + mb_done(progress) + "/" + mb_total(progress) + " MB";
}

bool ProgressThrottle::admit(const UploadProgress& progress) {
    const auto now = clock_.now();
    const bool finished = !progress.running;
    if (last_ && !finished && now - *last_ < interval_)
        return false;
    // Refused reports do not move this time: with 250 ms, reports at 0, 100 and 260 ms pass, wait
    // and pass.
    last_ = now;
    return true;
}

}  // namespace quibex
