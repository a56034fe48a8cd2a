/*
 * Writes whole lines to standard output or standard error, flushing each one under a single lock
 * shared by both streams.
 */
#include "console.h"

#include <cstdio>
#include <mutex>

namespace quibex::devserver {

namespace {

std::mutex& console_mutex() {
    static std::mutex mutex;
    return mutex;
}

void write_line(std::FILE* stream, const std::string& line) {
    std::lock_guard lock(console_mutex());
    // The length is passed explicitly, so a line containing a zero byte is still written whole.
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

}  // namespace

void print_line(const std::string& line) {
    write_line(stdout, line);
}

void log_line(const std::string& line) {
    write_line(stderr, line);
}

}  // namespace quibex::devserver
