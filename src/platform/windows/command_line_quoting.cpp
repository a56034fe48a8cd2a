/*
 * Builds Windows command lines from separate arguments and, in the other direction, cuts the
 * program off a received one. Backslashes are counted in runs, because their meaning depends on
 * whether a quote follows.
 */
#include "platform/windows/command_line_quoting.h"

namespace quibex::platform {

std::wstring quote_argument(const std::wstring& argument) {
    // An empty argument must go on to be quoted, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    for (auto it = argument.begin();; ++it) {
        std::size_t backslashes = 0;
        while (it != argument.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        if (it == argument.end()) {
            // Doubled, so that the closing quote stays a quote.
            quoted.append(backslashes * 2, L'\\');
            break;
        }
        if (*it == L'"') {
            // Two per backslash plus one to escape the quote itself: one backslash before a quote
            // becomes three.
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        quoted.push_back(*it);
    }
    quoted.push_back(L'"');
    return quoted;
}

std::wstring command_line(const std::wstring& program, const std::vector<std::wstring>& arguments) {
    std::wstring line = quote_argument(program);
    for (const auto& argument : arguments)
        line += L" " + quote_argument(argument);
    return line;
}

std::wstring_view arguments_after_program(std::wstring_view command_line) {
    std::size_t end = 0;
    if (!command_line.empty() && command_line.front() == L'"') {
        end = command_line.find(L'"', 1);
        // Without a closing quote the whole line is the program and the result is empty.
        end = end == std::wstring_view::npos ? command_line.size() : end + 1;
    } else {
        end = command_line.find_first_of(L" \t");
        if (end == std::wstring_view::npos)
            end = command_line.size();
    }
    return command_line.substr(end);
}

}  // namespace quibex::platform
