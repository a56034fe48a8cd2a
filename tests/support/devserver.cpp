/*
 * Launches quibex-devserver with fork and execv, learns its address from the first line it prints,
 * and drives it over HTTP. start() sets the process id, pipe, URL and port, then leaves the pipe
 * to a thread in read_output(), which shares output_ with output() under output_mutex_. stop()
 * ends the child first, then the thread, then closes the pipe. Calls such as script() and
 * received() go through control(), which makes a new client for each request.
 */
#include "devserver.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <chrono>
#include <csignal>
#include <regex>
#include <stdexcept>
#include <vector>

#ifndef QUIBEX_DEVSERVER_PATH
#error "QUIBEX_DEVSERVER_PATH must name the quibex-devserver binary"
#endif

namespace quibex::test {

namespace {

using Clock = std::chrono::steady_clock;

// Covers the whole wait for the first line, not each read.
constexpr auto startup_limit = std::chrono::seconds(10);
constexpr auto stop_limit = std::chrono::seconds(5);

// Follows the shell's convention: an exit with 3 gives 3, death by SIGTERM (15) gives 143.
int decode_status(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Waits for the child up to `limit`; the decoded status, or none when it still runs.
std::optional<int> wait_for_exit(pid_t pid, std::chrono::milliseconds limit) {
    // waitpid has no time limit of its own, so the child is polled every 5 ms. The deadline is
    // checked after the poll, so even a limit of zero asks once.
    const auto deadline = Clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return decode_status(status);
        // An error, such as no child with this id, counts as ended with an unknown status;
        // returning none would make stop() go on to SIGKILL.
        if (done < 0)
            return -1;
        if (Clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

DevServer::DevServer() : DevServer(Options{}) {}

// If start() throws here the destructor does not run, which is why start() calls stop() itself
// when the server comes up but fails to report its URL.
DevServer::DevServer(Options options) : options_(std::move(options)) {
    // The server drops connections on purpose; a test writing to one must get EPIPE, not die.
    std::signal(SIGPIPE, SIG_IGN);
    // Made even when the caller names a data folder, because the TLS files and the log live here.
    own_dir_ = std::make_unique<TempDir>();
    data_dir_ = options_.data_dir.empty() ? own_dir_->path() / "data" : options_.data_dir;
    tls_dir_ = own_dir_->path() / "tls";
    log_file_ = own_dir_->path() / "server.log";
    std::filesystem::create_directories(data_dir_);
    start();
}

DevServer::~DevServer() {
    stop();
}

std::filesystem::path DevServer::ca_file() const {
    return tls_dir_ / "ca.pem";
}

// On the first start port_ is 0; after that it holds the number the server reported, so restart()
// asks for the same one.
void DevServer::start() {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");

    std::vector<std::string> args{
        QUIBEX_DEVSERVER_PATH, "--port",      std::to_string(port_), "--data",
        data_dir_.string(),    "--base-path", options_.base_path};
    if (options_.auto_approve)
        args.emplace_back("--auto-approve");
    if (options_.tls)
        args.insert(args.end(), {"--tls-dir", tls_dir_.string()});
    if (!options_.release_dir.empty()) {
        args.insert(args.end(), {"--release-dir", options_.release_dir.string()});
    }
    // These pointers lead into the strings of args, so args must not change from here until execv.
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // Everything the child needs is prepared before fork: between fork and exec only
    // async-signal-safe calls are allowed in a process that has threads.
    const int log_fd = ::open(log_file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log_fd < 0) {
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        throw std::runtime_error("cannot open " + log_file_.string());
    }
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        // A test binary killed by a time-out must not leave servers holding ports: the child
        // gets SIGTERM when the thread that started it ends (so start servers from the thread
        // that owns them, as test fixtures do).
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal would ever come; a changed parent
        // id reveals that case.
        if (::getppid() != parent)
            ::_exit(127);
        // Both pipe ends are close-on-exec, so no other child of the test inherits them and
        // the reader sees end-of-file when the server exits; dup2 clears the flag on the copies.
        if (::dup2(pipe_fds[1], STDOUT_FILENO) < 0 || ::dup2(log_fd, STDERR_FILENO) < 0) {
            ::_exit(127);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipe_fds[1]);
    ::close(log_fd);
    if (pid_ < 0) {
        ::close(pipe_fds[0]);
        throw std::runtime_error(std::string("cannot start ") + argv[0]);
    }
    // Without this, stop() after a restart() would take the new child for one already ended and
    // never signal it.
    exit_status_.reset();
    output_fd_ = pipe_fds[0];

    // The first line tells the URL; a server that does not say it in time is a failure.
    std::string first;
    const auto deadline = Clock::now() + startup_limit;
    while (first.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // One read may bring only part of the line, so poll gets the time that is left, not a
        // fresh limit. Time running out, a poll error and end of file all fail the start; end of
        // file also covers an execv that failed, as the child then exits with 127.
        pollfd ready{output_fd_, POLLIN, 0};
        char buffer[512];
        ssize_t n = 0;
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0 ||
            (n = ::read(output_fd_, buffer, sizeof buffer)) <= 0) {
            stop();
            throw std::runtime_error("quibex-devserver did not report its URL; log:\n" + log());
        }
        first.append(buffer, static_cast<std::size_t>(n));
    }
    {
        std::lock_guard lock(output_mutex_);
        // The read may have gone past the first line. The whole text is kept, since read_output()
        // will not see these bytes again.
        output_ += first;
    }
    static const std::regex line(R"(^listening on (https?://127\.0\.0\.1:(\d+))\n)");
    std::smatch match;
    if (!std::regex_search(first, match, line)) {
        stop();
        throw std::runtime_error("unexpected first line from quibex-devserver: " + first);
    }
    root_url_ = match[1];
    port_ = std::stoi(match[2]);
    // Started last, because the loop above reads the same pipe and two readers would split the
    // text between them.
    output_reader_ = std::thread([this] { read_output(); });
}

void DevServer::read_output() {
    // Keeps draining stdout so that the server never blocks on a full pipe.
    char buffer[4096];
    for (;;) {
        const auto n = ::read(output_fd_, buffer, sizeof buffer);
        // End of file arrives when the server has exited, and this is what lets stop() join the
        // thread.
        if (n <= 0)
            break;
        // Locked only after the read returns, so output() does not have to wait while the server
        // is silent.
        std::lock_guard lock(output_mutex_);
        output_.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string DevServer::output() const {
    std::lock_guard lock(output_mutex_);
    return output_;
}

// The log is opened for appending, so the text includes runs before a restart(). An unreadable
// file gives an empty string, which lets start() still build its own error message.
std::string DevServer::log() const {
    try {
        return read_file(log_file_);
    } catch (const std::exception&) {
        return {};
    }
}

int DevServer::stop() {
    // A stored status means the child was already reaped and its id may belong to another process,
    // so it is not signalled again.
    if (pid_ > 0 && !exit_status_) {
        ::kill(pid_, SIGTERM);
        auto status = wait_for_exit(pid_, stop_limit);
        if (!status) {
            ::kill(pid_, SIGKILL);
            status = wait_for_exit(pid_, std::chrono::seconds(5));
        }
        // Stays -1 if the child could not be seen to end even after SIGKILL.
        exit_status_ = status.value_or(-1);
    }
    // The child has to be gone by now, or its open stdout would hold the reader in read(). Closing
    // the pipe waits for the join, so the thread cannot read from a descriptor number that has
    // been reused.
    if (output_reader_.joinable())
        output_reader_.join();
    if (output_fd_ >= 0) {
        ::close(output_fd_);
        output_fd_ = -1;
    }
    return exit_status_.value_or(-1);
}

void DevServer::restart() {
    stop();
    start();
}

std::unique_ptr<httplib::Client> DevServer::client() const {
    auto client = std::make_unique<httplib::Client>(root_url_);
    if (options_.tls)
        client->set_ca_cert_path(ca_file().c_str());
    client->set_connection_timeout(std::chrono::seconds(5));
    client->set_read_timeout(std::chrono::seconds(10));
    return client;
}

nlohmann::json DevServer::control(const std::string& method, const std::string& path,
                                  const nlohmann::json& body) {
    const auto full = path.rfind('/', 0) == 0 ? path : "/__control/" + path;
    auto cli = client();
    // A null body is sent as empty text; dump() would turn it into the word "null".
    const auto text = body.is_null() ? std::string() : body.dump();
    httplib::Result result = method == "GET" ? cli->Get(full.c_str())
                             : method == "POST"
                                 ? cli->Post(full.c_str(), text, "application/json")
                                 : throw std::invalid_argument("control: unsupported " + method);
    // Without a response there is nothing behind result->, so a transport failure must be dealt
    // with before the status is looked at.
    if (!result) {
        throw std::runtime_error("control " + method + " " + full +
                                 " failed: " + httplib::to_string(result.error()));
    }
    if (result->status < 200 || result->status > 299) {
        throw std::runtime_error("control " + method + " " + full + " answered " +
                                 std::to_string(result->status) + ": " + result->body);
    }
    // parse() throws on empty text, so an empty answer becomes a JSON null here.
    if (result->body.empty())
        return nullptr;
    return nlohmann::json::parse(result->body);
}

void DevServer::script(const std::string& endpoint, const nlohmann::json& responses) {
    control("POST", "script", {{"endpoint", endpoint}, {"responses", responses}});
}

void DevServer::reject(const std::string& pattern, std::optional<std::string> error) {
    nlohmann::json body{{"pattern", pattern}};
    if (error)
        body["error"] = *error;
    control("POST", "reject", body);
}

nlohmann::json DevServer::received() {
    return control("GET", "received");
}

nlohmann::json DevServer::requests() {
    return control("GET", "requests");
}

void DevServer::reset(bool tokens) {
    control("POST", "reset", {{"tokens", tokens}});
}

// Sends "{}" rather than an empty body. An answer without a string under "token" makes get()
// throw.
std::string DevServer::create_token() {
    return control("POST", "tokens", nlohmann::json::object())["token"].get<std::string>();
}

void DevServer::set_profile(const nlohmann::json& timestamp, const std::string& content) {
    control("POST", "profile", {{"timestamp", timestamp}, {"content", content}});
}

nlohmann::json DevServer::activations() {
    return control("GET", "activations");
}

void DevServer::approve(const std::string& guid) {
    control("POST", "approve", {{"guid", guid}});
}

}  // namespace quibex::test
