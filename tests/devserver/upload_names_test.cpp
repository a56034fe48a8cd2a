/*
 * Checks the rules that keep uploaded files inside the received folder and stop them from
 * replacing each other: which folder paths and file names are accepted, how name patterns match,
 * and which free name a file gets when its own is taken. The name checks are tables in which a
 * refused input has a fixed text and an accepted one has nullopt. The last test moves a real file
 * inside a temporary folder.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "file_placement.h"
#include "glob_match.h"
#include "temp_dir.h"
#include "upload_names.h"

namespace quibex::devserver {
namespace {

struct PathCase {
    const char* path;
    std::optional<std::string> problem;
};

TEST(UploadNames, RelativeFolderPathMustStayBelowTheReceivedFolder) {
    // Some inputs break two rules, and the text shows which one wins: ToVorsel\..\x is reported
    // for its backslash, not for "..". A doubled or trailing slash leaves an empty component. A
    // lone \xe9 is an incomplete sequence, and \xed\xa0\x80 encodes a surrogate, which UTF-8
    // forbids.
    const PathCase cases[] = {
        {"ToVorsel", std::nullopt},
        {"ToVorsel/sub1/sub2", std::nullopt},
        {"To Vorsel/Ünïcode", std::nullopt},
        {"..", "path component: '..' is not allowed"},
        {"ToVorsel/../../etc", "path component: '..' is not allowed"},
        {"ToVorsel/./x", "path component: '.' is not allowed"},
        {"/etc", "absolute path"},
        {"ToVorsel\\..\\x", "backslash in path"},
        {"ToVorsel//x", "path component: empty name"},
        {"ToVorsel/", "path component: empty name"},
        {"", "empty path"},
        {"To\nVorsel", "control character in path"},
        {"ToVorsel/caf\xe9", "path component: not valid UTF-8"},
        {"ToVorsel/\xed\xa0\x80", "path component: not valid UTF-8"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(relative_folder_problem(c.path), c.problem) << c.path;
    }
}

TEST(UploadNames, FileNameMustBeOnePlainName) {
    // A leading dot is accepted in .hidden, while "." and ".." themselves are refused. \xc0\xaf is
    // an overlong form of the slash and \xf0\x9f\x98 a four-byte sequence cut after three, so both
    // fail as UTF-8.
    const PathCase cases[] = {
        {"report.pdf", std::nullopt},
        {"invoice.pdf.dx_", std::nullopt},
        {".hidden", std::nullopt},
        {"..", "file name: '..' is not allowed"},
        {".", "file name: '.' is not allowed"},
        {"", "file name: empty name"},
        {"../evil.pdf", "slash in file name"},
        {"sub/evil.pdf", "slash in file name"},
        {"..\\evil.pdf", "backslash in file name"},
        {"a\rb.pdf", "control character in file name"},
        {"caf\xc3\xa9.pdf", std::nullopt},
        {"caf\xe9.pdf", "file name: not valid UTF-8"},
        {"\xc0\xaf.pdf", "file name: not valid UTF-8"},
        {"\xf0\x9f\x98", "file name: not valid UTF-8"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(file_name_problem(c.path), c.problem) << c.path;
    }
    // 256 is one over the limit, the shortest length that must fail.
    EXPECT_EQ(file_name_problem(std::string(256, 'a')), "file name: name longer than 255 bytes");
}

TEST(GlobMatch, MatchesWholeNamesWithStarAndQuestionMark) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // A star may take nothing, a question mark takes exactly one character, and case counts. In
    // "*a*b*c" against "aXbYc" the stars take nothing, X and Y; "aXcYb" fails because no c follows
    // the b.
    const Case cases[] = {
        {"*.pdf", "a.pdf", true},         {"*.pdf", "a.pdf.dx_", false},
        {"*.pdf", ".pdf", true},          {"a?.pdf", "ab.pdf", true},
        {"a?.pdf", "a.pdf", false},       {"*", "", true},
        {"*bad*", "very_bad_file", true}, {"*bad*", "good", false},
        {"A.PDF", "a.pdf", false},        {"*a*b*c", "aXbYc", true},
        {"*a*b*c", "aXcYb", false},       {"report", "report.pdf", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(glob_match(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
    }
}

TEST(FilePlacement, NumbersTakenNamesBeforeTheExtension) {
    // The number goes before the last dot only, so archive.tar.gz keeps just .gz as its extension.
    // A leading dot does not start an extension, so .hidden gets the number at its end.
    EXPECT_EQ(numbered_name("report.pdf", 1), "report (1).pdf");
    EXPECT_EQ(numbered_name("archive.tar.gz", 2), "archive.tar (2).gz");
    EXPECT_EQ(numbered_name("README", 1), "README (1)");
    EXPECT_EQ(numbered_name(".hidden", 3), ".hidden (3)");
}

TEST(FilePlacement, NeverOverwritesAndConsumesTheTemporaryFile) {
    test::TempDir dir;
    const auto folder = dir.path() / "received" / "ToVorsel";
    test::write_file(folder / "a.pdf", "first");
    test::write_file(folder / "a (1).pdf", "second");
    test::write_file(dir / "upload.part", "third");

    // a.pdf and a (1).pdf are both taken, so the first free number is 2. The returned path is the
    // only way for the caller to learn the final name.
    const auto placed = place_without_overwrite(dir / "upload.part", folder, "a.pdf");

    EXPECT_EQ(placed, folder / "a (2).pdf");
    EXPECT_EQ(test::read_file(folder / "a.pdf"), "first");
    EXPECT_EQ(test::read_file(folder / "a (1).pdf"), "second");
    EXPECT_EQ(test::read_file(placed), "third");
    EXPECT_FALSE(std::filesystem::exists(dir / "upload.part"));
}

}  // namespace
}  // namespace quibex::devserver
