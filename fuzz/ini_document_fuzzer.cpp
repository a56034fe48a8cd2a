// The INI reader on any text: it either reads a document or refuses the text with IniError,
// and what the writer makes of a document it read reads back to the same document.
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/ini_document.h"
#include "fuzz_check.h"

using quibex::IniDocument;
using quibex::IniError;
using quibex::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    IniDocument document;
    try {
        document = IniDocument::parse(text, "input");
    } catch (const IniError&) {
        return 0;
    }
    const std::string written = document.serialize();
    IniDocument again;
    try {
        again = IniDocument::parse(written, "written");
    } catch (const IniError& e) {
        quibex::fuzz::property_failed(std::string("the written document is refused: ") + e.what() +
                                      "\n--- written ---\n" + written);
    }
    check(again == document,
          "the written document reads back differently\n--- written ---\n" + written);
    check(again.serialize() == written, "writing is not stable");
    // Typed and interpolated reads fail only with IniError.
    for (const auto& name : document.section_names()) {
        const auto& section = document.section(name);
        for (const auto& key : section.keys()) {
            try {
                (void)section.get(key);
            } catch (const IniError&) {
            }
            try {
                (void)section.get_int(key);
            } catch (const IniError&) {
            }
            try {
                (void)section.get_bool(key);
            } catch (const IniError&) {
            }
        }
    }
    return 0;
}
