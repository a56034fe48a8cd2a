/*
 * Builds the output in one pass from left to right and gives up by returning the untouched input
 * as soon as a placeholder doesn't fit. Inserted arguments aren't scanned again, so braces in them
 * stay as they are.
 */
#include "localization/placeholders.h"

#include <cctype>

namespace quibex {

std::string fill_placeholders(const std::string& text, const std::vector<std::string>& args) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
            out += c;
            ++i;
            continue;
        }
        if (c == '}')
            return text;
        if (c != '{') {
            out += c;
            continue;
        }
        const std::size_t close = text.find('}', i + 1);
        if (close == std::string::npos)
            return text;
        const std::string inside = text.substr(i + 1, close - i - 1);
        // "{N}" leaves the counter alone: "{1} {}" with arguments a and b gives "b a".
        std::size_t index = next;
        if (inside.empty()) {
            ++next;
        } else {
            for (char d : inside)
                if (!std::isdigit(static_cast<unsigned char>(d)))
                    return text;
            // Six digits at most keep std::stoul within range.
            if (inside.size() > 6)
                return text;
            index = static_cast<std::size_t>(std::stoul(inside));
        }
        if (index >= args.size())
            return text;
        out += args[index];
        i = close;
    }
    return out;
}

}  // namespace quibex
