/*
 * Turns the stream of multipart callbacks into a list of uploaded files. on_part opens a part once
 * UploadForm has accepted its name, on_data adds to it, and end_part checks and closes it;
 * current_ names the open part and is empty while data is to be discarded. Problems from all steps
 * meet in fail, which keeps the first one, and finish must run before the results are read.
 */
#include "upload_reader.h"

#include "upload_names.h"

namespace quibex::devserver {

namespace {

// Text fields hold a folder path or a type; anything this long is not one.
constexpr std::size_t max_text_field_bytes = 4096;

}  // namespace

UploadReader::UploadReader(std::filesystem::path incoming_dir)
    : incoming_dir_(std::move(incoming_dir)) {}

void UploadReader::fail(int status, std::string problem) {
    if (!problem_.empty())
        return;
    problem_ = std::move(problem);
    problem_status_ = status;
    // With no current part, on_data drops whatever still arrives and end_part has nothing to
    // close.
    current_.reset();
}

bool UploadReader::on_part(const httplib::MultipartFormData& part) {
    // No callback marks the end of a part, so the start of the next one closes it; finish does the
    // same for the last.
    end_part();
    field_names_.push_back(part.name);
    if (!problem_.empty())
        return true;

    const auto slot = form_.accept(part.name, !part.filename.empty());
    if (!slot) {
        fail(400, form_.problem());
        return true;
    }
    current_ = slot;
    current_name_ = part.name;
    text_.clear();
    switch (slot->kind) {
        case FieldKind::relative_folder_path:
            // The form accepts folder paths in index order without gaps, so the new element sits
            // exactly at slot->index and later parts can index files_ directly.
            files_.emplace_back();
            break;
        case FieldKind::type:
            break;
        case FieldKind::file:
            if (auto problem = file_name_problem(part.filename)) {
                // fail clears current_, so neither on_data nor end_part touches the content that
                // was not created. The same holds when emplace throws below.
                fail(400, "file part '" + part.name + "': " + *problem);
                break;
            }
            files_[slot->index].file_name = part.filename;
            try {
                files_[slot->index].content.emplace(incoming_dir_);
            } catch (const std::exception& error) {
                fail(500, error.what());
            }
            break;
    }
    return true;
}

bool UploadReader::on_data(const char* data, std::size_t size) {
    if (!current_)
        return true;
    if (current_->kind == FieldKind::file) {
        if (!files_[current_->index].content->write(data, size)) {
            fail(500, "cannot write the upload to disk");
        }
    } else if (text_.size() + size > max_text_field_bytes) {
        fail(400, "field '" + current_name_ + "' is longer than 4096 bytes");
    } else {
        text_.append(data, size);
    }
    return true;
}

void UploadReader::end_part() {
    if (!current_)
        return;
    auto& file = files_[current_->index];
    switch (current_->kind) {
        case FieldKind::relative_folder_path:
            // Checked only now because a chunk may end in the middle of a name or a UTF-8
            // sequence.
            if (auto problem = relative_folder_problem(text_)) {
                fail(400, "field '" + current_name_ + "': " + *problem);
            } else {
                file.relative_folder_path = text_;
            }
            break;
        case FieldKind::type:
            if (!is_utf8(text_)) {
                fail(400, "field '" + current_name_ + "': not valid UTF-8");
            } else {
                file.type = text_;
            }
            break;
        case FieldKind::file:
            if (!file.content->close())
                fail(500, "cannot write the upload to disk");
            break;
    }
    current_.reset();
}

void UploadReader::finish(bool body_complete) {
    // Runs first, so a problem in the last part is reported in preference to an incomplete body or
    // a missing field.
    end_part();
    if (!body_complete)
        fail(400, "the multipart body is malformed or incomplete");
    if (problem_.empty() && !form_.finish())
        fail(400, form_.problem());
    // Dropping the files removes their temporary files: a refused upload keeps nothing.
    if (!problem_.empty())
        files_.clear();
}

}  // namespace quibex::devserver
