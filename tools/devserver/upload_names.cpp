#include "upload_names.h"

namespace quibex::devserver {

namespace {

constexpr std::size_t max_name_bytes = 255;
constexpr std::size_t max_path_bytes = 1024;

bool has_control_character(std::string_view text) {
    for (const unsigned char c : text) {
        if (c < 0x20 || c == 0x7f)
            return true;
    }
    return false;
}

std::optional<std::string> name_problem(std::string_view name) {
    if (name.empty())
        return "empty name";
    if (name == "." || name == "..")
        return "'" + std::string(name) + "' is not allowed";
    if (name.size() > max_name_bytes)
        return "name longer than 255 bytes";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> relative_folder_problem(std::string_view path) {
    if (path.empty())
        return "empty path";
    if (path.size() > max_path_bytes)
        return "path longer than 1024 bytes";
    if (path.find('\\') != std::string_view::npos)
        return "backslash in path";
    if (has_control_character(path))
        return "control character in path";
    if (path.front() == '/')
        return "absolute path";
    std::size_t start = 0;
    for (;;) {
        const auto end = path.find('/', start);
        const auto part =
            path.substr(start, end == std::string_view::npos ? path.npos : end - start);
        if (auto problem = name_problem(part))
            return "path component: " + *problem;
        if (end == std::string_view::npos)
            return std::nullopt;
        start = end + 1;
    }
}

std::optional<std::string> file_name_problem(std::string_view name) {
    if (name.find('/') != std::string_view::npos)
        return "slash in file name";
    if (name.find('\\') != std::string_view::npos)
        return "backslash in file name";
    if (has_control_character(name))
        return "control character in file name";
    if (auto problem = name_problem(name))
        return "file name: " + *problem;
    return std::nullopt;
}

}  // namespace quibex::devserver
