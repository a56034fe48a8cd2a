/*
 * Prepares the process-wide logger to write to a dated file. Under one mutex it settles the
 * folder, deletes old logs there, and then replaces the logger's sinks with the file or, if that
 * can't be opened, with standard error. It can be called again: on the same UTC day with the same
 * folder the sinks stay as they are, and on a later day the next call moves to a new file.
 */
#include "logging/init_logging.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <chrono>
#include <mutex>
#include <system_error>

#include "common/strings.h"
#include "common/time_format.h"
#include "logging/log.h"

namespace quibex {

namespace fs = std::filesystem;

namespace {

std::mutex g_init_mutex;
fs::path g_attached_file;

void purge_old_logs(const fs::path& dir, std::chrono::system_clock::time_point now) {
    const auto cutoff = now - std::chrono::hours(24 * 30);
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code item_ec;
        // The suffix alone decides, so the purge also takes .log files with other names.
        if (!it->is_regular_file(item_ec) || !ends_with(it->path().filename().string(), ".log")) {
            continue;
        }
        auto mtime = fs::last_write_time(it->path(), item_ec);
        // Without a readable time the age is unknown, so the file stays.
        if (item_ec)
            continue;
        auto mtime_sys = std::chrono::file_clock::to_sys(mtime);
        if (mtime_sys < cutoff)
            fs::remove(it->path(), item_ec);
    }
}

}  // namespace

fs::path init_logging(const fs::path& log_dir, const Clock& clock) {
    std::lock_guard lock(g_init_mutex);
    auto& logger = log::logger();
    const auto now = clock.now();

    std::error_code ec;
    fs::path dir = log_dir.empty() ? fs::current_path(ec) / "logs" : log_dir;
    if (!fs::is_directory(dir, ec)) {
        fs::create_directory(dir, ec);  // the parent is not created
        if (ec || !fs::is_directory(dir, ec))
            dir = fs::current_path(ec);
    }
    purge_old_logs(dir, now);

    const fs::path file = dir / ("quibex-" + format_utc(now, "%Y-%m-%d") + ".log");
    if (!g_attached_file.empty() && g_attached_file == file)
        return file;

    std::shared_ptr<spdlog::sinks::sink> file_sink;
    try {
        // The native form: UTF-16 on Windows, where the Windows build has spdlog take wide
        // file names, so that a user folder with any name works.
        file_sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(file.native(), false);
    } catch (const std::exception&) {
        file_sink.reset();  // go on without a file
    }

    auto& sinks = logger.sinks();
    sinks.clear();
    if (file_sink) {
        file_sink->set_formatter(log::make_line_formatter());
        sinks.push_back(file_sink);
        g_attached_file = file;
    } else {
        auto console = std::make_shared<spdlog::sinks::stderr_sink_mt>();
        console->set_formatter(log::make_line_formatter());
        sinks.push_back(console);
        // Forgetting the file makes the next call try to open it again.
        g_attached_file.clear();
    }
    logger.set_level(spdlog::level::info);
    // Info is also the threshold, so each record that passes is written out at once.
    logger.flush_on(spdlog::level::info);
    log::info("Logging initialized");
    return file_sink ? file : fs::path();
}

}  // namespace quibex
