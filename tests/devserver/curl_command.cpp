/*
 * Runs curl through the shell and splits its output into body, HTTP status and download size. curl
 * is told to print a marker and two numbers after the body, and run_curl cuts them off the end
 * again. upload_form and client_headers build argument lists that a caller can join and pass to
 * it.
 */
#include "curl_command.h"

#include <sys/wait.h>

#include <cstdio>
#include <stdexcept>

namespace quibex::test {

namespace {

// Inside single quotes the shell changes nothing, so only a quote needs care: it closes the
// string, adds an escaped quote and opens it again. The text it's becomes 'it'\''s'.
std::string shell_quote(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out.push_back(c);
        }
    }
    return out + "'";
}

constexpr std::string_view status_marker = "\n--curl-status:";

}  // namespace

CurlResult run_curl(const std::vector<std::string>& args) {
    std::string command =
        "curl -sS -w " + shell_quote(std::string(status_marker) + "%{http_code} %{size_download}");
    for (const auto& arg : args)
        command += " " + shell_quote(arg);
    command += " 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot run curl");
    std::string output;
    char buffer[4096];
    while (const auto n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    const int status = ::pclose(pipe);

    CurlResult result;
    // A shell ended by a signal has no exit status and gives -1.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Searched from the end, because the body could hold the same text and curl's own marker comes
    // last.
    const auto marker = output.rfind(status_marker);
    if (marker != std::string::npos) {
        const auto numbers = output.substr(marker + status_marker.size());
        // For "200 5", stoi stops at the space and gives 200; the text after the space gives 5.
        result.status = std::stoi(numbers);
        result.downloaded = std::stoull(numbers.substr(numbers.find(' ') + 1));
        output.resize(marker);
    }
    result.body = std::move(output);
    return result;
}

std::vector<std::string> upload_form(const std::vector<FormFile>& files) {
    std::vector<std::string> args;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto index = std::to_string(i);
        // --form-string: a value starting with '@' or '<' must stay text.
        args.insert(args.end(), {"--form-string", "Files[" + index + "].RelativeFolderPath=" +
                                                      files[i].relative_folder_path});
        args.insert(args.end(), {"--form-string", "files[" + index + "].Type=" + files[i].type});
    }
    // A separate loop, so that the text fields of all files come before the first file part.
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto name =
            files[i].file_name.empty() ? files[i].path.filename().string() : files[i].file_name;
        args.insert(args.end(),
                    {"-F", "Files[" + std::to_string(i) + "].File=@" + files[i].path.string() +
                               ";filename=" + name + ";type=application/octet-stream"});
    }
    return args;
}

std::vector<std::string> client_headers(const std::string& token) {
    std::vector<std::string> args{"-H", "QZ-FROM-APP: Vorsel Quibex", "-H",
                                  "QZ-FROM-DEVICE-ID: 0123abcd"};
    if (!token.empty())
        args.insert(args.end(), {"-H", "Authorization: Bearer " + token});
    return args;
}

}  // namespace quibex::test
