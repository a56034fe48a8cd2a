#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace quibex {

struct CapturedOutput {
    unsigned long exit_code = 0;
    std::string standard_output;
    std::string standard_error;
};

// Runs `program` (a full path; it is never searched for) with `arguments`, the process
// environment plus `extra_environment`, no console window, and standard output and error
// captured. Throws UpdateError (process_failed) when it cannot start and (process_timeout)
// when it is still running after `timeout`, after killing it and whatever it started.
CapturedOutput run_captured(
    const std::wstring& program, const std::vector<std::wstring>& arguments,
    const std::vector<std::pair<std::wstring, std::wstring>>& extra_environment,
    std::chrono::milliseconds timeout);

}  // namespace quibex
