#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace quibex::devserver {

// The three fields that carry one file of an upload.
enum class FieldKind { relative_folder_path, type, file };

struct FormSlot {
    FieldKind kind;
    std::size_t index;
};

// The exact field name of a slot. Note the lower-case "files" of the type field.
std::string field_name(FieldKind kind, std::size_t index);

// Checks the order of the parts of an upload as they arrive: for each file i from 0, first
// "Files[i].RelativeFolderPath" then "files[i].Type", all of them before any file part; then the
// file parts "Files[i].File" in index order, one per announced file, each with a file name.
// The first problem is kept and every later part is refused.
class UploadForm {
  public:
    // The slot the part fills, or none (see problem()) when it may not come next.
    std::optional<FormSlot> accept(const std::string& name, bool has_file_name);
    // Checks that nothing is missing once the body has ended.
    bool finish();
    const std::string& problem() const { return problem_; }

  private:
    std::optional<FormSlot> refuse(std::string problem);

    bool in_files_ = false;
    std::size_t announced_ = 0;  // files whose two text fields arrived complete
    bool type_due_ = false;      // the folder path of file `announced_` arrived, its type not
    std::size_t next_file_ = 0;
    std::string problem_;
};

}  // namespace quibex::devserver
