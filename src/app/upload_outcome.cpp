/*
 * Chooses the console line and notice keys for an upload's two counts. The zero test stands first,
 * since 0 and 0 would also pass failed == 0 and read as a success; 3 and 2 give "Partial upload -
 * Success: 3, Failed: 2".
 */
#include "app/upload_outcome.h"

namespace quibex {

UploadOutcome describe_upload_outcome(int succeeded, int failed) {
    const std::string s = std::to_string(succeeded);
    const std::string f = std::to_string(failed);
    if (succeeded + failed == 0)
        return {"No files found to upload", "no_files_title", "no_files_message", {}};
    if (failed == 0)
        return {"Upload successful - " + s + " files",
                "upload_complete_title",
                "upload_complete_message",
                {s}};
    if (succeeded == 0)
        return {
            "Upload failed - " + f + " files", "upload_error_title", "upload_error_message", {f}};
    return {"Partial upload - Success: " + s + ", Failed: " + f,
            "upload_partial_title",
            "upload_partial_message",
            {s, f}};
}

}  // namespace quibex
