#pragma once

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "logging/log.h"

namespace quibex::test {

// Collects the messages logged at info level and above while it lives (message text only).
class LogCapture {
  public:
    LogCapture() : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(stream_)) {
        // "\n" whatever the platform's line end, so that expected texts read the same everywhere.
        sink_->set_formatter(std::make_unique<spdlog::pattern_formatter>(
            "%v", spdlog::pattern_time_type::local, "\n"));
        sink_->set_level(spdlog::level::info);
        log::logger().sinks().push_back(sink_);
        previous_level_ = log::logger().level();
        log::logger().set_level(spdlog::level::info);
    }
    ~LogCapture() {
        auto& sinks = log::logger().sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
        log::logger().set_level(previous_level_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const {
        log::logger().flush();
        return stream_.str();
    }
    bool contains(const std::string& needle) const {
        return text().find(needle) != std::string::npos;
    }

  private:
    std::ostringstream stream_;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
    spdlog::level::level_enum previous_level_;
};

}  // namespace quibex::test
