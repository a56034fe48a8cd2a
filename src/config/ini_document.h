#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quibex {

// A value or file that breaks the INI rules. The message names the file and line when known.
class IniError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One section: keys in insertion order, held in lower case, values as raw text (before
// interpolation). Key lookups are case-insensitive.
class IniSection {
  public:
    bool has(const std::string& key) const;
    // The raw stored text, or nothing.
    std::optional<std::string> raw(const std::string& key) const;
    // The interpolated value: "%%" gives "%", "%(name)s" the value of another key of this
    // section. Throws IniError for a missing key, a lone "%" or a reference that cannot resolve.
    std::string get(const std::string& key) const;
    long long get_int(const std::string& key) const;
    bool get_bool(const std::string& key) const;
    // Throws IniError when the value holds a lone "%" (except for literal keys).
    void set(const std::string& key, const std::string& value);
    void remove(const std::string& key);
    std::vector<std::string> keys() const;
    const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }

  private:
    std::string interpolate(const std::string& key, const std::string& value, int depth) const;
    std::vector<std::pair<std::string, std::string>> entries_;
};

// Ordered sections (names are case-sensitive), each an IniSection.
class IniDocument {
  public:
    // Parses INI text. `source` names the file in error messages.
    static IniDocument parse(const std::string& text, const std::string& source);
    // Reads and parses a file; throws IniError when it cannot be read or parsed.
    static IniDocument read_file(const std::string& path);
    // The file's bytes as they are (a byte-order mark included), and their parse: read_file in
    // two steps, for a caller that compares what it would write with what is there.
    static std::string read_text(const std::string& path);
    static IniDocument parse_file_text(std::string content, const std::string& path);

    bool has_section(const std::string& name) const;
    const IniSection* find(const std::string& name) const;
    IniSection* find(const std::string& name);
    // Throws IniError when the section is missing.
    const IniSection& section(const std::string& name) const;
    IniSection& section(const std::string& name);
    // The section, created empty at the end when missing.
    IniSection& ensure_section(const std::string& name);
    void add_section(const std::string& name, IniSection section = {});
    std::vector<std::string> section_names() const;

    // Lays `other` over this document: sections accumulate, later keys override key by key.
    void merge(const IniDocument& other);

    // "[name]", one "key = value" line per key (continuation lines indented with a tab), then a
    // blank line, for every section.
    std::string serialize() const;

    bool operator==(const IniDocument& other) const;

  private:
    std::vector<std::pair<std::string, IniSection>> sections_;
};

// Rejects a value that holds a "%" which is neither "%%" nor "%(name)s". The message never
// quotes the value.
void check_interpolation_syntax(const std::string& value);
// Keys whose values are never interpolated (secrets): read and written exactly as given.
bool is_literal_key(const std::string& lower_key);

}  // namespace quibex
