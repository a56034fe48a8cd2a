/*
 * Holds the one logger the program writes through and the line layout its destinations use. The
 * logger starts with a plain standard error sink; a caller may later swap its sinks and levels, as
 * the object is handed out by reference and stays the same for the whole run.
 */
#include "logging/log.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_sinks.h>

namespace quibex::log {

namespace {

// Level names in capitals, with WARNING spelled out.
class LevelNameFlag final : public spdlog::custom_flag_formatter {
  public:
    void format(const spdlog::details::log_msg& msg, const std::tm&,
                spdlog::memory_buf_t& dest) override {
        std::string_view name;
        switch (msg.level) {
            case spdlog::level::trace:
            case spdlog::level::debug:
                name = "DEBUG";
                break;
            case spdlog::level::info:
                name = "INFO";
                break;
            case spdlog::level::warn:
                name = "WARNING";
                break;
            case spdlog::level::err:
                name = "ERROR";
                break;
            default:
                name = "CRITICAL";
                break;
        }
        dest.append(name.data(), name.data() + name.size());
    }
    // spdlog clones formatters together with their custom flags; this one has no state to carry
    // over.
    std::unique_ptr<custom_flag_formatter> clone() const override {
        return std::make_unique<LevelNameFlag>();
    }
};

std::shared_ptr<spdlog::logger> make_initial_logger() {
    auto err = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    err->set_pattern("%v");
    err->set_level(spdlog::level::warn);
    auto logger = std::make_shared<spdlog::logger>("quibex", err);
    // The logger lets debug through, but the sink's own level still stops everything below warn.
    logger->set_level(spdlog::level::debug);
    return logger;
}

}  // namespace

spdlog::logger& logger() {
    static const std::shared_ptr<spdlog::logger> instance = make_initial_logger();
    return *instance;
}

std::unique_ptr<spdlog::formatter> make_line_formatter() {
    auto formatter = std::make_unique<spdlog::pattern_formatter>();
    // The flag must be added before the pattern is set, because setting it compiles "%*".
    formatter->add_flag<LevelNameFlag>('*').set_pattern("%Y-%m-%d %H:%M:%S,%e - %* - %v");
    return formatter;
}

}  // namespace quibex::log
