/*
 * Pins down the order in which the parts of a multi-file upload must arrive and the exact text
 * reported when they do not. UploadForm is fed one part at a time through accept(), which returns
 * the slot that the part fills, or nothing when it is refused. finish() then checks that no
 * expected part is left out, and problem() holds the first complaint. The folder and type fields
 * come first, one pair per index from 0, followed by the file parts in the same index order. The
 * list-driven cases run this whole sequence through problem_of().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "upload_form.h"

namespace quibex::devserver {
namespace {

// A part reduced to what accept() is told: its field name and whether it came as a file or as a
// text field.
struct Part {
    std::string name;
    bool file = false;
};

Part text(std::string name) {
    return {std::move(name), false};
}
Part file(std::string name) {
    return {std::move(name), true};
}

// Feeds the parts in order; the problem the form reports (empty when it accepts the whole).
std::string problem_of(const std::vector<Part>& parts) {
    UploadForm form;
    for (const auto& part : parts) {
        // Stops at the first refusal, because later parts cannot change the problem any more.
        if (!form.accept(part.name, part.file))
            return form.problem();
    }
    // Brings up what only the end of the form can reveal, such as a missing file part. Its result
    // can be ignored here, as problem() carries the text.
    form.finish();
    return form.problem();
}

TEST(UploadForm, AcceptsTextFieldsInIndexOrderThenFileParts) {
    // Names are case-sensitive and not uniform: a capital F for the folder and file fields, a
    // small f for the type field.
    EXPECT_EQ(problem_of({text("Files[0].RelativeFolderPath"), text("files[0].Type"),
                          file("Files[0].File")}),
              "");
    // With three files all six text fields come first. A file part right after the first pair
    // would fix the number of files at one.
    EXPECT_EQ(problem_of({text("Files[0].RelativeFolderPath"), text("files[0].Type"),
                          text("Files[1].RelativeFolderPath"), text("files[1].Type"),
                          text("Files[2].RelativeFolderPath"), text("files[2].Type"),
                          file("Files[0].File"), file("Files[1].File"), file("Files[2].File")}),
              "");
}

TEST(UploadForm, ReportsWhichSlotEachPartFills) {
    UploadForm form;
    const auto folder = form.accept("Files[0].RelativeFolderPath", false);
    const auto type = form.accept("files[0].Type", false);
    const auto folder1 = form.accept("Files[1].RelativeFolderPath", false);
    // The result is not needed but the call is: it completes the second pair, so that file parts
    // are due next.
    form.accept("files[1].Type", false);
    const auto file1 = form.accept("Files[0].File", true);
    // A refused part gives an empty result, which must not be dereferenced by the checks below.
    ASSERT_TRUE(folder && type && folder1 && file1);
    EXPECT_EQ(folder->kind, FieldKind::relative_folder_path);
    EXPECT_EQ(type->kind, FieldKind::type);
    EXPECT_EQ(folder1->index, 1u);
    EXPECT_EQ(file1->kind, FieldKind::file);
    // File parts count from 0 again, although the text field before this one had index 1.
    EXPECT_EQ(file1->index, 0u);
}

struct BadForm {
    // Becomes the test name, so it must be unique and made only of letters, digits and
    // underscores.
    const char* label;
    std::vector<Part> parts;
    const char* problem;  // expected text of the problem, in full
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const BadForm& value, std::ostream* out) {
    *out << value.label;
}

class UploadFormRefuses : public testing::TestWithParam<BadForm> {};

TEST_P(UploadFormRefuses, NamesTheProblem) {
    // The full text is compared, so a reworded message in UploadForm has to be changed in the
    // table below as well.
    EXPECT_EQ(problem_of(GetParam().parts), GetParam().problem);
}

// A part in the right place with the wrong case gets "must be named"; one in the wrong place gets
// "arrived where". After a complete pair two parts are possible, so both are named:
// files_out_of_order has two pairs, hence Files[2].RelativeFolderPath or Files[0].File. The first
// file part fixes the number of files. In interleaved_per_file that is one, so
// Files[1].RelativeFolderPath comes too late. The "is missing" and "holds no files" texts come
// from finish(), as every part before them was accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, UploadFormRefuses,
    testing::Values(
        BadForm{"type_before_folder",
                {text("files[0].Type"), text("Files[0].RelativeFolderPath"), file("Files[0].File")},
                "field 'files[0].Type' arrived where 'Files[0].RelativeFolderPath' was expected"},
        BadForm{"upper_case_type",
                {text("Files[0].RelativeFolderPath"), text("Files[0].Type"), file("Files[0].File")},
                "field 'Files[0].Type' must be named 'files[0].Type'"},
        BadForm{"lower_case_folder",
                {text("files[0].RelativeFolderPath")},
                "field 'files[0].RelativeFolderPath' must be named 'Files[0].RelativeFolderPath'"},
        BadForm{"file_before_text",
                {file("Files[0].File")},
                "field 'Files[0].File' arrived where 'Files[0].RelativeFolderPath' was expected"},
        BadForm{"interleaved_per_file",
                {text("Files[0].RelativeFolderPath"), text("files[0].Type"), file("Files[0].File"),
                 text("Files[1].RelativeFolderPath"), text("files[1].Type"), file("Files[1].File")},
                "unexpected field 'Files[1].RelativeFolderPath' after the last file part"},
        BadForm{"files_out_of_order",
                {text("Files[0].RelativeFolderPath"), text("files[0].Type"),
                 text("Files[1].RelativeFolderPath"), text("files[1].Type"), file("Files[1].File"),
                 file("Files[0].File")},
                "field 'Files[1].File' arrived where 'Files[2].RelativeFolderPath' or "
                "'Files[0].File' was expected"},
        BadForm{"index_gap",
                {text("Files[0].RelativeFolderPath"), text("files[0].Type"),
                 text("Files[2].RelativeFolderPath")},
                "field 'Files[2].RelativeFolderPath' arrived where 'Files[1].RelativeFolderPath' "
                "or 'Files[0].File' was expected"},
        BadForm{"index_not_from_zero",
                {text("Files[1].RelativeFolderPath")},
                "field 'Files[1].RelativeFolderPath' arrived where "
                "'Files[0].RelativeFolderPath' was expected"},
        BadForm{"missing_second_file",
                {text("Files[0].RelativeFolderPath"), text("files[0].Type"),
                 text("Files[1].RelativeFolderPath"), text("files[1].Type"), file("Files[0].File")},
                "file part 'Files[1].File' is missing"},
        BadForm{"extra_file",
                {text("Files[0].RelativeFolderPath"), text("files[0].Type"), file("Files[0].File"),
                 file("Files[1].File")},
                "unexpected field 'Files[1].File' after the last file part"},
        BadForm{"type_missing_at_end",
                {text("Files[0].RelativeFolderPath")},
                "field 'files[0].Type' is missing"},
        BadForm{"text_fields_without_files",
                {text("Files[0].RelativeFolderPath"), text("files[0].Type")},
                "file part 'Files[0].File' is missing"},
        BadForm{"empty", {}, "the request holds no files"},
        BadForm{"file_part_without_name",
                {text("Files[0].RelativeFolderPath"), text("files[0].Type"), text("Files[0].File")},
                "file part 'Files[0].File' has no file name"},
        BadForm{"text_field_as_file",
                {file("Files[0].RelativeFolderPath")},
                "field 'Files[0].RelativeFolderPath' must be a text field, not a file"},
        BadForm{"unknown_field",
                {text("Files[0].RelativeFolderPath"), text("files[0].Type"), text("comment")},
                "field 'comment' arrived where 'Files[1].RelativeFolderPath' or 'Files[0].File' "
                "was expected"},
        BadForm{"leading_zero_index",
                {text("Files[00].RelativeFolderPath")},
                "field 'Files[00].RelativeFolderPath' arrived where "
                "'Files[0].RelativeFolderPath' was expected"}),
    [](const testing::TestParamInfo<BadForm>& param) { return param.param.label; });

TEST(UploadForm, KeepsTheFirstProblemAndRefusesEverythingAfter) {
    UploadForm form;
    EXPECT_FALSE(form.accept("files[0].Type", false));
    // This would be a valid first part, but the form has already failed and stays that way.
    EXPECT_FALSE(form.accept("Files[0].RelativeFolderPath", false));
    EXPECT_FALSE(form.finish());
    // Neither the second refusal nor finish() replaces the first text.
    EXPECT_EQ(form.problem(),
              "field 'files[0].Type' arrived where 'Files[0].RelativeFolderPath' was expected");
}

}  // namespace
}  // namespace quibex::devserver
