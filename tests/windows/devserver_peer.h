#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>

#include "http/http_client.h"

namespace quibex::test {

// The Linux quibex-devserver that with_devserver.sh started for this test program, reached
// over loopback through the WinHTTP client itself (its control API is plain JSON over HTTP).
class DevServerPeer {
  public:
    // Nothing when the program runs without the wrapper.
    static std::optional<DevServerPeer> from_environment();

    const std::string& root_url() const { return root_url_; }  // http://127.0.0.1:PORT
    std::string base_url() const { return root_url_ + "/uploadservicetest"; }
    const std::string& tls_root_url() const { return tls_root_url_; }  // https://127.0.0.1:PORT
    const std::filesystem::path& ca_file() const { return ca_file_; }
    const std::filesystem::path& release_dir() const { return release_dir_; }

    // Calls the plain server's control API; throws std::runtime_error unless it answers 2xx.
    nlohmann::json control(const std::string& method, const std::string& path,
                           const nlohmann::json& body = nullptr) const;
    void script(const std::string& endpoint, const nlohmann::json& responses) const;
    nlohmann::json received() const { return control("GET", "received"); }
    nlohmann::json requests() const { return control("GET", "requests"); }
    std::string create_token() const;

  private:
    std::string root_url_;
    std::string tls_root_url_;
    std::filesystem::path ca_file_;
    std::filesystem::path release_dir_;
};

}  // namespace quibex::test
