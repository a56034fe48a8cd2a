/*
 * Feeds short INI texts through the parser and checks what comes out of typed reads, error
 * messages, saved text, merging and files on disk. Parsing turns text into sections of keys, and
 * reads go through a section, where references to other keys are resolved. The tests rely on
 * writes made through a section being visible in later reads of the same document. Bad input is
 * expected as IniError, raised while parsing, reading or setting, depending on the fault.
 */
#include <gtest/gtest.h>

#include "config/ini_document.h"
#include "temp_dir.h"

namespace quibex {
namespace {

TEST(IniDocument, ReadsTheFormatRules) {
    const std::string text =
        "# comment\n"
        "; another comment\n"
        "[AUTH]\n"
        "profileTimeStamp = 2024\n"
        "Batch_Size: 20\n"
        "\n"
        "[SETTINGS]\n"
        "base = /data\n"
        "path = %(base)s/in\n"
        "percent = 100%%\n"
        "multi = first\n"
        "    second\n"
        "\n"
        "    fourth\n"
        "empty =\n";
    IniDocument doc = IniDocument::parse(text, "test.ini");

    // Keys are folded to lower case on the way in and on lookup, so any spelling finds the entry,
    // and keys() lists the folded names in file order.
    EXPECT_EQ(doc.section("AUTH").get("profiletimestamp"), "2024");
    EXPECT_EQ(doc.section("AUTH").get("PROFILETIMESTAMP"), "2024");
    EXPECT_EQ(doc.section("AUTH").keys(),
              (std::vector<std::string>{"profiletimestamp", "batch_size"}));
    EXPECT_EQ(doc.section("AUTH").get_int("batch_size"), 20);
    EXPECT_EQ(doc.section("SETTINGS").get("path"), "/data/in");
    EXPECT_EQ(doc.section("SETTINGS").get("percent"), "100%");
    // Continuation lines lose their indentation and join with a newline; the blank line between
    // them stays part of the value because an indented line follows.
    EXPECT_EQ(doc.section("SETTINGS").get("multi"), "first\nsecond\n\nfourth");
    EXPECT_EQ(doc.section("SETTINGS").get("empty"), "");
    EXPECT_FALSE(doc.has_section("auth")) << "section names are case-sensitive";
}

TEST(IniDocument, MalformedFilesNameFileAndLine) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"[A]\nkey = 1\nKEY = 2\n", "bad.ini, line 3: key 'key' given twice"},
        {"[A]\nx = 1\n[B]\n[A]\n", "bad.ini, line 4: section [A] given twice"},
        {"key = 1\n[A]\n", "bad.ini, line 1: key before the first section line"},
        {"[A]\nrate = 5%\n", "bad.ini, line 2: invalid interpolation syntax"},
        {"[A]\njust words\n", "bad.ini, line 2: not a section"},
        {"[A]\n = value\n", "bad.ini, line 2: empty key name"},
    };
    for (const auto& c : cases) {
        try {
            IniDocument::parse(c.text, "bad.ini");
            // Without this failure a text that parses without an error would pass unnoticed.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const IniError& e) {
            // Only a part of the message has to match, so the parser may add wording around it.
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos)
                << "got: " << e.what() << "\nwanted: " << c.expected;
        }
    }
}

TEST(IniDocument, InterpolationErrorsAndTypedReads) {
    IniDocument doc =
        IniDocument::parse("[S]\nref = %(missing)s\nloop = %(loop)s\nflag = maybe\n", "x");
    // The parse above has to succeed: an unknown or self-referring name is found only when the
    // value is read.
    EXPECT_THROW(doc.section("S").get("ref"), IniError);
    EXPECT_THROW(doc.section("S").get("loop"), IniError);
    EXPECT_THROW(doc.section("S").get_bool("flag"), IniError);
    EXPECT_THROW(doc.section("S").set("v", "50% off"), IniError);
    EXPECT_THROW(doc.section("nope"), IniError);

    for (const char* yes : {"1", "yes", "TRUE", "On"}) {
        doc.section("S").set("flag", yes);
        EXPECT_TRUE(doc.section("S").get_bool("flag")) << yes;
    }
    for (const char* no : {"0", "No", "false", "OFF"}) {
        doc.section("S").set("flag", no);
        EXPECT_FALSE(doc.section("S").get_bool("flag")) << no;
    }
    // Trailing text makes the whole number invalid; it is not read as 12.
    doc.section("S").set("n", "12x");
    EXPECT_THROW(doc.section("S").get_int("n"), IniError);
}

TEST(IniDocument, WritesTheSaveLayoutAndReadsItBack) {
    IniDocument doc;
    doc.ensure_section("AUTH").set("profileTimeStamp", "");
    doc.section("AUTH").set("batch_size", "20");
    doc.ensure_section("SETTINGS").set("note", "a\nb");
    doc.section("SETTINGS").set("pct", "%%(raw)s");

    const std::string text = doc.serialize();
    // Saving keeps the doubled percent sign, since a single one would read back as a reference to
    // raw. A newline inside a value is written as newline plus tab, which makes the rest a
    // continuation line.
    EXPECT_EQ(text,
              "[AUTH]\nprofiletimestamp = \nbatch_size = 20\n\n"
              "[SETTINGS]\nnote = a\n\tb\npct = %%(raw)s\n\n");
    EXPECT_EQ(IniDocument::parse(text, "round-trip"), doc);
}

TEST(IniDocument, AFileStartingWithAByteOrderMarkReadsAsWithout) {
    test::TempDir tmp;
    // The hex escape ends at the bracket because that is no hex digit; a letter from a to f there
    // would be taken into the last byte.
    test::write_file(tmp / "user.ini", "\xEF\xBB\xBF[SETTINGS]\nbatch_size = 5\n");
    test::write_file(tmp / "plain.ini", "[SETTINGS]\nbatch_size = 5\n");
    EXPECT_EQ(IniDocument::read_file((tmp / "user.ini").string()),
              IniDocument::read_file((tmp / "plain.ini").string()));
}

TEST(IniDocument, MergeOverridesKeyByKeyAndAccumulatesSections) {
    IniDocument base = IniDocument::parse("[A]\nx = 1\ny = 2\n", "base");
    // Section A exists on both sides: y changes from 2 to 3, x stays at 1, and B is added whole.
    base.merge(IniDocument::parse("[A]\ny = 3\n[B]\nz = 4\n", "user"));
    EXPECT_EQ(base.section("A").get("x"), "1");
    EXPECT_EQ(base.section("A").get("y"), "3");
    EXPECT_EQ(base.section("B").get("z"), "4");
}

}  // namespace
}  // namespace quibex
