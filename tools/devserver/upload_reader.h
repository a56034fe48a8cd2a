#pragma once

#include <httplib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "incoming_file.h"
#include "upload_form.h"

namespace quibex::devserver {

// One file of a well-formed upload, its content waiting in the incoming folder.
struct UploadedFile {
    std::string relative_folder_path;
    std::string type;
    std::string file_name;
    std::optional<IncomingFile> content;
};

// Collects the parts of a multipart upload as the HTTP library streams them: text fields into
// small buffers, file parts straight to temporary files. After the first problem it keeps
// swallowing the body (so the client still gets the answer) but stores nothing more.
class UploadReader {
  public:
    explicit UploadReader(std::filesystem::path incoming_dir);

    bool on_part(const httplib::MultipartFormData& part);
    bool on_data(const char* data, std::size_t size);
    // Call once, after the body; `body_complete` is false when the stream broke off or was not
    // valid multipart.
    void finish(bool body_complete);

    // Empty when the upload is well-formed.
    const std::string& problem() const { return problem_; }
    // 400 for a malformed request, 500 when the server itself failed to store a part.
    int problem_status() const { return problem_status_; }
    const std::vector<std::string>& field_names() const { return field_names_; }
    // The files in index order; their temporary files go with them.
    std::vector<UploadedFile> take_files() { return std::move(files_); }

  private:
    void end_part();
    void fail(int status, std::string problem);

    std::filesystem::path incoming_dir_;
    UploadForm form_;
    std::optional<FormSlot> current_;
    std::string current_name_;
    std::string text_;
    std::vector<UploadedFile> files_;
    std::vector<std::string> field_names_;
    std::string problem_;
    int problem_status_ = 400;
};

}  // namespace quibex::devserver
