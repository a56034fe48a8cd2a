#pragma once

#include <sys/types.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "temp_dir.h"

namespace httplib {
class Client;
}

namespace quibex::test {

// Runs quibex-devserver as a child process on a free loopback port with a private data folder,
// and talks to its control API. The server is ended when the object is destroyed, and also
// when the thread that created the object ends. The server's stderr (one line per request) goes to
// a file beside the data folder; its stdout (activation links) is collected.
class DevServer {
  public:
    struct Options {
        bool auto_approve = false;
        bool tls = false;
        std::string base_path = "/uploadservicetest";
        std::filesystem::path release_dir;  // empty: no release files
        std::filesystem::path data_dir;     // empty: a folder of this object's own
    };

    DevServer();
    explicit DevServer(Options options);
    // Sends SIGTERM and waits; SIGKILL after 5 s.
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    const std::string& root_url() const { return root_url_; }  // scheme://127.0.0.1:PORT
    std::string base_url() const { return root_url_ + options_.base_path; }
    const std::string& base_path() const { return options_.base_path; }
    int port() const { return port_; }
    const std::filesystem::path& data_dir() const { return data_dir_; }
    std::filesystem::path ca_file() const;  // the CA to trust (tls only)
    pid_t pid() const { return pid_; }

    // Everything the server printed on stdout so far, its first line included.
    std::string output() const;
    // The server's request log (stderr) so far.
    std::string log() const;

    // Stops the server (SIGTERM) and returns its exit status, or 128 + signal when it was
    // killed. Later calls return the first result.
    int stop();
    // Stops and starts again on the same port with the same data and TLS folders.
    void restart();

    // An HTTP client for the server: it trusts the generated CA when the server runs TLS.
    std::unique_ptr<httplib::Client> client() const;

    // Calls the control API and returns the parsed JSON answer (null for an empty one); throws
    // std::runtime_error on a transport failure or a status other than 2xx. `path` is either
    // a whole path ("/__control/received") or the part after "/__control/" ("received").
    nlohmann::json control(const std::string& method, const std::string& path,
                           const nlohmann::json& body = nullptr);

    void script(const std::string& endpoint, const nlohmann::json& responses);
    // Without an error text the refusal carries no "error" member.
    void reject(const std::string& pattern, std::optional<std::string> error = std::nullopt);
    nlohmann::json received();
    nlohmann::json requests();
    void reset(bool tokens = false);
    std::string create_token();
    void set_profile(const nlohmann::json& timestamp, const std::string& content);
    nlohmann::json activations();
    void approve(const std::string& guid);

  private:
    void start();
    void read_output();

    Options options_;
    std::unique_ptr<TempDir> own_dir_;
    std::filesystem::path data_dir_;
    std::filesystem::path tls_dir_;
    std::filesystem::path log_file_;
    int port_ = 0;
    std::string root_url_;
    pid_t pid_ = -1;
    std::optional<int> exit_status_;

    int output_fd_ = -1;
    std::thread output_reader_;
    mutable std::mutex output_mutex_;
    std::string output_;
};

}  // namespace quibex::test
