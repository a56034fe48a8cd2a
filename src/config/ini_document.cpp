/*
 * Holds INI data as ordered lists of sections and key-value pairs, found by linear search, and
 * turns it back into text. Values are stored raw: set checks the form of their "%" signs, and get
 * resolves references anew on each read, so a changed key shows at once in the values that refer
 * to it. get_int and get_bool convert what get returns. A file goes from read_text through
 * parse_file_text to parse, which fills the document through ensure_section and set.
 */
#include "config/ini_document.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "common/path_text.h"
#include "common/strings.h"

namespace quibex {

namespace {

constexpr int kMaxInterpolationDepth = 10;

// Position after a "%(name)s" reference that starts at `pos` (which holds '%'), or npos.
std::size_t reference_end(const std::string& value, std::size_t pos, std::string* name) {
    if (pos + 1 >= value.size() || value[pos + 1] != '(')
        return std::string::npos;
    // For "%(dir)s/x" with `pos` 0, `close` is 5, the name is the 3 characters from index 2, and
    // the result is 7, just past the "s".
    auto close = value.find(')', pos + 2);
    if (close == std::string::npos || close + 1 >= value.size() || value[close + 1] != 's') {
        return std::string::npos;
    }
    if (name != nullptr)
        *name = value.substr(pos + 2, close - pos - 2);
    return close + 2;
}

}  // namespace

bool is_literal_key(const std::string& lower_key) {
    // Secrets are kept exactly as given: a URL-encoded token holds "%" signs, and an error
    // about one must not quote it.
    return lower_key == "oauth_token";
}

void check_interpolation_syntax(const std::string& value) {
    for (std::size_t i = 0; i < value.size();) {
        if (value[i] != '%') {
            ++i;
            continue;
        }
        if (i + 1 < value.size() && value[i + 1] == '%') {
            i += 2;
            continue;
        }
        // The referenced key is not looked up here, so a value may be set before the key it refers
        // to.
        auto end = reference_end(value, i, nullptr);
        if (end == std::string::npos) {
            // Positions count from 0: "50%" fails at position 2, while "50%%" passes.
            throw IniError("invalid interpolation syntax at position " + std::to_string(i));
        }
        i = end;
    }
}

bool IniSection::has(const std::string& key) const {
    return raw(key).has_value();
}

std::optional<std::string> IniSection::raw(const std::string& key) const {
    const std::string lower = to_lower(key);
    for (const auto& [k, v] : entries_) {
        if (k == lower)
            return v;
    }
    return std::nullopt;
}

std::string IniSection::get(const std::string& key) const {
    auto value = raw(key);
    if (!value)
        throw IniError("No option '" + to_lower(key) + "'");
    const std::string lower = to_lower(key);
    return is_literal_key(lower) ? *value : interpolate(lower, *value, 1);
}

// Errors name the key whose value is being read, never the value: it may be a secret's.
std::string IniSection::interpolate(const std::string& key, const std::string& value,
                                    int depth) const {
    // The value itself is depth 1 and each nested reference adds one, so a chain of nine
    // references resolves and a tenth throws. This limit is also what ends a cycle such as a =
    // %(a)s.
    if (depth > kMaxInterpolationDepth) {
        throw IniError("interpolation too deeply nested in the value of '" + key + "'");
    }
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size();) {
        if (value[i] != '%') {
            out += value[i++];
            continue;
        }
        // Both signs are consumed together, so the second cannot start a reference: "%%(x)s" gives
        // the plain text "%(x)s".
        if (i + 1 < value.size() && value[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        std::string name;
        auto end = reference_end(value, i, &name);
        if (end == std::string::npos) {
            throw IniError("invalid interpolation syntax in the value of '" + key + "'");
        }
        auto referenced = raw(name);
        if (!referenced) {
            throw IniError("bad interpolation: key '" + to_lower(name) +
                           "' referenced in the value of '" + key + "' does not exist");
        }
        // `key` stays the one first asked for, so an error deep in a chain names that key. The
        // expanded text is not scanned again, so a "%" that came from "%%" stays plain.
        out += interpolate(key, *referenced, depth + 1);
        i = end;
    }
    return out;
}

long long IniSection::get_int(const std::string& key) const {
    const std::string text = trim(get(key));
    std::size_t used = 0;
    long long number = 0;
    // stoll stops at the first character it cannot use: "12x" leaves `used` at 2 of 3 and is
    // refused below. Text without a number or out of range throws, and `used` = 0 then fails the
    // same test. Empty text needs its own check, because 0 would equal its size.
    try {
        number = std::stoll(text, &used, 10);
    } catch (const std::exception&) {
        used = 0;
    }
    if (text.empty() || used != text.size()) {
        throw IniError("invalid literal for int() with base 10: '" + text + "'");
    }
    return number;
}

bool IniSection::get_bool(const std::string& key) const {
    const std::string text = to_lower(get(key));
    if (text == "1" || text == "yes" || text == "true" || text == "on")
        return true;
    if (text == "0" || text == "no" || text == "false" || text == "off")
        return false;
    throw IniError("Not a boolean: " + text);
}

void IniSection::set(const std::string& key, const std::string& value) {
    const std::string lower = to_lower(key);
    // The check runs before the entries are touched, so a refused value leaves the section as it
    // was.
    if (!is_literal_key(lower)) {
        try {
            check_interpolation_syntax(value);
        } catch (const IniError& e) {
            throw IniError(std::string(e.what()) + " in the value of '" + lower + "'");
        }
    }
    for (auto& [k, v] : entries_) {
        if (k == lower) {
            // Replacing in place keeps the key's position, and with it the order that serialize
            // writes.
            v = value;
            return;
        }
    }
    entries_.emplace_back(lower, value);
}

void IniSection::remove(const std::string& key) {
    const std::string lower = to_lower(key);
    // A key that is not there is no error; the section simply stays the same.
    std::erase_if(entries_, [&](const auto& entry) { return entry.first == lower; });
}

std::vector<std::string> IniSection::keys() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& entry : entries_)
        out.push_back(entry.first);
    return out;
}

bool IniDocument::has_section(const std::string& name) const {
    return find(name) != nullptr;
}

const IniSection* IniDocument::find(const std::string& name) const {
    for (const auto& [n, s] : sections_) {
        if (n == name)
            return &s;
    }
    return nullptr;
}

IniSection* IniDocument::find(const std::string& name) {
    for (auto& [n, s] : sections_) {
        if (n == name)
            return &s;
    }
    return nullptr;
}

const IniSection& IniDocument::section(const std::string& name) const {
    if (const auto* s = find(name))
        return *s;
    throw IniError("No section: '" + name + "'");
}

IniSection& IniDocument::section(const std::string& name) {
    if (auto* s = find(name))
        return *s;
    throw IniError("No section: '" + name + "'");
}

IniSection& IniDocument::ensure_section(const std::string& name) {
    if (auto* s = find(name))
        return *s;
    // Growing the vector may move the sections, so pointers and references obtained earlier from
    // find, section or ensure_section must be fetched again after this.
    sections_.emplace_back(name, IniSection{});
    return sections_.back().second;
}

void IniDocument::add_section(const std::string& name, IniSection section) {
    // An existing section is replaced whole, losing keys that the new one lacks, but keeps its
    // place in the order. Use merge to combine key by key.
    if (auto* s = find(name)) {
        *s = std::move(section);
        return;
    }
    sections_.emplace_back(name, std::move(section));
}

std::vector<std::string> IniDocument::section_names() const {
    std::vector<std::string> out;
    for (const auto& entry : sections_)
        out.push_back(entry.first);
    return out;
}

void IniDocument::merge(const IniDocument& other) {
    for (const auto& [name, section] : other.sections_) {
        // Called even when the other section has no keys, so empty sections are carried over too.
        IniSection& target = ensure_section(name);
        for (const auto& [key, value] : section.entries())
            target.set(key, value);
    }
}

std::string IniDocument::serialize() const {
    std::string out;
    for (const auto& [name, section] : sections_) {
        out += "[" + name + "]\n";
        for (const auto& [key, value] : section.entries()) {
            std::string written = value;
            // A line break inside a value is written as a continuation line.
            for (std::size_t pos = 0; (pos = written.find('\n', pos)) != std::string::npos;) {
                // The tab makes the parser see the line as deeper than its key and join it to the
                // value: "a\nb" is written as "a", then a tab and "b". Moving on by 2 skips the
                // line break and the tab just inserted.
                written.insert(pos + 1, "\t");
                pos += 2;
            }
            out += key + " = " + written + "\n";
        }
        out += "\n";
    }
    return out;
}

bool IniDocument::operator==(const IniDocument& other) const {
    if (sections_.size() != other.sections_.size())
        return false;
    // Order counts: the same keys or sections in another order compare unequal. Values are
    // compared raw, without resolving references.
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        if (sections_[i].first != other.sections_[i].first)
            return false;
        if (sections_[i].second.entries() != other.sections_[i].second.entries())
            return false;
    }
    return true;
}

std::string IniDocument::read_text(const std::string& path) {
    // The text is UTF-8; a narrow-string open would read it in the ANSI code page on Windows.
    std::ifstream in(utf8_path(path), std::ios::binary);
    if (!in)
        throw IniError(path + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file sets the fail state on `text`, not on `in`, so it comes back as an empty
    // string and not as an error.
    if (in.bad())
        throw IniError(path + ": cannot be read");
    return text.str();
}

IniDocument IniDocument::parse_file_text(std::string content, const std::string& path) {
    // Editors on Windows start UTF-8 files with a byte-order mark; it is no part of the text.
    if (content.starts_with("\xEF\xBB\xBF"))
        content.erase(0, 3);
    return parse(content, path);
}

IniDocument IniDocument::read_file(const std::string& path) {
    return parse_file_text(read_text(path), path);
}

}  // namespace quibex
