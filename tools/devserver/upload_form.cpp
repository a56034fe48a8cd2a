/*
 * Checks the sequence of upload parts with a small state machine, without seeing their contents.
 * accept works out which slot may come next, compares the part with it and advances the state only
 * when everything fits; finish then looks for what is still missing. Both record trouble through
 * refuse, and once a problem is set, later calls change nothing.
 */
#include "upload_form.h"

#include <algorithm>
#include <cctype>

namespace quibex::devserver {

namespace {

std::string lower(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char above 0x7f can have.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

}  // namespace

std::string field_name(FieldKind kind, std::size_t index) {
    const auto i = std::to_string(index);
    switch (kind) {
        case FieldKind::relative_folder_path:
            return "Files[" + i + "].RelativeFolderPath";
        case FieldKind::type:
            return "files[" + i + "].Type";
        case FieldKind::file:
            return "Files[" + i + "].File";
    }
    return {};
}

// Returns none so that accept can hand the result straight back.
std::optional<FormSlot> UploadForm::refuse(std::string problem) {
    if (problem_.empty())
        problem_ = std::move(problem);
    return std::nullopt;
}

// For two files the accepted order is Files[0].RelativeFolderPath, files[0].Type,
// Files[1].RelativeFolderPath, files[1].Type, Files[0].File, Files[1].File.
std::optional<FormSlot> UploadForm::accept(const std::string& name, bool has_file_name) {
    if (!problem_.empty())
        return std::nullopt;

    FormSlot expected{FieldKind::relative_folder_path, announced_};
    std::optional<FormSlot> alternative;
    // in_files_ is never reset, so no further file can be announced after the first file part.
    if (in_files_) {
        if (next_file_ >= announced_) {
            return refuse("unexpected field " + quoted(name) + " after the last file part");
        }
        expected = {FieldKind::file, next_file_};
    } else if (type_due_) {
        expected = {FieldKind::type, announced_};
    } else if (announced_ > 0) {
        // After complete text fields either another file's folder path or the first file part.
        alternative = FormSlot{FieldKind::file, 0};
    }

    FormSlot slot = expected;
    if (name != field_name(expected.kind, expected.index)) {
        if (alternative && name == field_name(alternative->kind, alternative->index)) {
            slot = *alternative;
        } else {
            const auto wanted = field_name(expected.kind, expected.index);
            // A name that differs only in case, such as "Files[0].Type" for "files[0].Type", gets
            // a message that gives the exact spelling.
            if (lower(name) == lower(wanted)) {
                return refuse("field " + quoted(name) + " must be named " + quoted(wanted));
            }
            auto problem = "field " + quoted(name) + " arrived where " + quoted(wanted);
            if (alternative) {
                problem += " or " + quoted(field_name(alternative->kind, alternative->index));
            }
            return refuse(problem + " was expected");
        }
    }

    if (slot.kind == FieldKind::file && !has_file_name) {
        return refuse("file part " + quoted(name) + " has no file name");
    }
    if (slot.kind != FieldKind::file && has_file_name) {
        return refuse("field " + quoted(name) + " must be a text field, not a file");
    }

    // State changes only from here on, after all checks. announced_ rises with the type and not
    // with the folder path, so both fields of a file carry the same index.
    switch (slot.kind) {
        case FieldKind::relative_folder_path:
            type_due_ = true;
            break;
        case FieldKind::type:
            type_due_ = false;
            ++announced_;
            break;
        case FieldKind::file:
            in_files_ = true;
            ++next_file_;
            break;
    }
    return slot;
}

bool UploadForm::finish() {
    if (!problem_.empty())
        return false;
    if (type_due_) {
        refuse("field " + quoted(field_name(FieldKind::type, announced_)) + " is missing");
    } else if (announced_ == 0) {
        // With two files announced and one received, next_file_ is 1 and the next branch reports
        // Files[1].File as missing.
        refuse("the request holds no files");
    } else if (next_file_ < announced_) {
        refuse("file part " + quoted(field_name(FieldKind::file, next_file_)) + " is missing");
    }
    return problem_.empty();
}

}  // namespace quibex::devserver
