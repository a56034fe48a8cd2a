/*
 * Gives tests a folder of their own, small file helpers and a scoped environment variable. TempDir
 * and ScopedEnv act in the constructor and undo it in the destructor, so cleanup also runs when a
 * test returns early. The file helpers throw on failure, whereas ~TempDir() collects errors in an
 * error_code, because an exception leaving a destructor would end the program.
 */
#include "temp_dir.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#include "platform/windows/wide_text.h"
#else
#include <sys/time.h>
#include <unistd.h>
#endif

namespace quibex::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The counter keeps names apart within one process, the random number between processes
        // that run at the same time.
        auto candidate = fs::temp_directory_path() /
                         ("quibex-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
        std::error_code ec;
        // The result is false both on an error and when the folder already exists, so an existing
        // folder is not taken over; the next attempt draws a new name.
        if (fs::create_directory(candidate, ec)) {
            // Resolves symlinks in the system's temp path, so path() compares equal to other
            // resolved paths.
            path_ = fs::canonical(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot create a temp folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests may leave read-only folders behind; make them writable so the tree can go.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        // A folder gets its rights before increment() opens it, as the iterator descends only on
        // that step.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
}

void write_file(const fs::path& path, const std::string& content) {
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    // Binary, as in read_file(), so that Windows does not turn "\n" into CR LF and the content
    // reads back unchanged.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void age_file(const fs::path& path, int seconds_ago) {
    auto when = fs::file_time_type::clock::now() - std::chrono::seconds(seconds_ago);
    fs::last_write_time(path, when);
}

}  // namespace quibex::test

namespace quibex::test {

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
#ifdef _WIN32
    // The wide environment holds the real text; the narrow one is in the ANSI code page.
    const std::wstring wide_name = platform::widen(name_);
    if (const wchar_t* old = _wgetenv(wide_name.c_str())) {
        had_old_ = true;
        old_ = platform::narrow(old);
    }
    _wputenv_s(wide_name.c_str(), platform::widen(value).c_str());
#else
    if (const char* old = std::getenv(name_.c_str())) {
        // Tells a variable that was unset from one that held an empty text: the destructor removes
        // the first and restores the second.
        had_old_ = true;
        // Copied before setenv() runs, which may invalidate the pointer from getenv().
        old_ = old;
    }
    ::setenv(name_.c_str(), value.c_str(), 1);
#endif
}

ScopedEnv::~ScopedEnv() {
#ifdef _WIN32
    _wputenv_s(platform::widen(name_).c_str(), platform::widen(had_old_ ? old_ : "").c_str());
#else
    if (had_old_) {
        ::setenv(name_.c_str(), old_.c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
#endif
}

}  // namespace quibex::test
