/*
 * Turns INI text into an IniDocument line by line. A value may run over several lines, so handle
 * keeps the current key and value open and finish_value stores them only when a line that ends the
 * value, or the end of the text, is reached. An error stops the parse with the source name and a
 * line number. A Parser serves one run, since run moves the document out.
 */
#include <sstream>

#include "common/strings.h"
#include "config/ini_document.h"

namespace quibex {

namespace {

std::size_t indent_of(const std::string& line) {
    return line.find_first_not_of(" \t");
}

class Parser {
  public:
    explicit Parser(std::string source) : source_(std::move(source)) {}

    IniDocument run(const std::string& text) {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            ++line_no_;
            // getline leaves the "\r" of a Windows line ending on the line.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            handle(line);
        }
        finish_value();
        return std::move(doc_);
    }

  private:
    [[noreturn]] void fail(const std::string& message) const {
        throw IniError(source_ + ", line " + std::to_string(line_no_) + ": " + message);
    }

    void handle(const std::string& line) {
        const std::string stripped = trim(line);
        if (stripped.empty()) {
            if (!key_.empty())
                ++pending_blank_lines_;
            return;
        }
        if (stripped[0] == '#' || stripped[0] == ';')
            return;

        const std::size_t indent = indent_of(line);
        // Tested before sections and keys, so an indented "[x]" or "b = 2" under a key is part of
        // its value. "a = 1", a blank line and an indented "b" give "1\n\nb"; blank lines after
        // the last text are dropped.
        if (!key_.empty() && indent > key_indent_) {
            // Blank lines inside a multi-line value belong to it.
            value_.append(pending_blank_lines_, '\n');
            pending_blank_lines_ = 0;
            value_ += "\n" + stripped;
            return;
        }
        // Must come before open_section, which changes `section_`: the open value belongs to the
        // section before.
        finish_value();

        if (stripped.front() == '[' && stripped.back() == ']' && stripped.size() > 2) {
            open_section(stripped.substr(1, stripped.size() - 2));
            return;
        }
        if (section_ == nullptr)
            fail("key before the first section line: '" + stripped + "'");

        // The first separator wins: "a:b=c" gives key "a" and value "b=c".
        const auto sep = stripped.find_first_of("=:");
        if (sep == std::string::npos)
            fail("not a section, key = value or comment: '" + stripped + "'");
        const std::string key = to_lower(trim(stripped.substr(0, sep)));
        if (key.empty())
            fail("empty key name");
        for (const auto& seen : keys_in_section_) {
            if (seen == key)
                fail("key '" + key + "' given twice in section [" + section_name_ + "]");
        }
        keys_in_section_.push_back(key);
        key_ = key;
        key_indent_ = indent;
        value_ = trim(stripped.substr(sep + 1));
        pending_blank_lines_ = 0;
        value_line_ = line_no_;
    }

    void open_section(const std::string& name) {
        // ensure_section would quietly return the existing section, so repeats are caught here.
        for (const auto& seen : sections_in_file_) {
            if (seen == name)
                fail("section [" + name + "] given twice");
        }
        sections_in_file_.push_back(name);
        section_name_ = name;
        section_ = &doc_.ensure_section(name);
        keys_in_section_.clear();
    }

    void finish_value() {
        if (key_.empty())
            return;
        try {
            section_->set(key_, value_);
        } catch (const IniError& e) {
            // By now `line_no_` may be well past the value, so the error names the line of its
            // key.
            throw IniError(source_ + ", line " + std::to_string(value_line_) + ": " + e.what());
        }
        key_.clear();
        value_.clear();
        pending_blank_lines_ = 0;
    }

    std::string source_;
    IniDocument doc_;
    int line_no_ = 0;
    IniSection* section_ = nullptr;
    std::string section_name_;
    std::vector<std::string> sections_in_file_;
    std::vector<std::string> keys_in_section_;
    // Empty means no value is open; handle refuses empty key names, which keeps this mark
    // unambiguous.
    std::string key_;
    std::size_t key_indent_ = 0;
    std::string value_;
    std::size_t pending_blank_lines_ = 0;
    int value_line_ = 0;
};

}  // namespace

IniDocument IniDocument::parse(const std::string& text, const std::string& source) {
    return Parser(source).run(text);
}

}  // namespace quibex
