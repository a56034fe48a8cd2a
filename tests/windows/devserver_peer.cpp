/*
 * Finds a running development server through four environment variables and drives it with JSON
 * requests sent over WinHTTP. A peer exists only when the four are set, so its accessors have
 * values to return. Requests go through control, which uses the plain root URL and turns a status
 * outside 200 to 299 into an exception.
 */
#include "devserver_peer.h"

#include <cstdlib>
#include <stdexcept>

#include "common/path_text.h"
#include "http/windows/winhttp_client.h"

namespace quibex::test {

namespace {
std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as unset.
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::string(value);
}
}  // namespace

std::optional<DevServerPeer> DevServerPeer::from_environment() {
    const auto url = variable("QUIBEX_TEST_DEVSERVER_URL");
    const auto tls_url = variable("QUIBEX_TEST_DEVSERVER_TLS_URL");
    const auto ca = variable("QUIBEX_TEST_DEVSERVER_CA");
    const auto release = variable("QUIBEX_TEST_DEVSERVER_RELEASE_DIR");
    if (!url || !tls_url || !ca || !release)
        return std::nullopt;
    DevServerPeer peer;
    peer.root_url_ = *url;
    peer.tls_root_url_ = *tls_url;
    peer.ca_file_ = utf8_path(*ca);
    peer.release_dir_ = utf8_path(*release);
    return peer;
}

nlohmann::json DevServerPeer::control(const std::string& method, const std::string& path,
                                      const nlohmann::json& body) const {
    http::Request request;
    request.method = method;
    // "script" becomes root + "/__control/script", while a path that starts with "/" is appended
    // to the root unchanged.
    request.url = root_url_ + (path.rfind("/", 0) == 0 ? path : "/__control/" + path);
    if (!body.is_null())
        request.json = body;
    const http::Response response = http::WinHttpClient().send(request);
    if (response.status < 200 || response.status > 299) {
        throw std::runtime_error("control " + path + " answered " +
                                 std::to_string(response.status) + ": " + response.body);
    }
    // Parsing an empty string would throw, so an empty body becomes a null value.
    return response.body.empty() ? nlohmann::json() : nlohmann::json::parse(response.body);
}

void DevServerPeer::script(const std::string& endpoint, const nlohmann::json& responses) const {
    control("POST", "script", {{"endpoint", endpoint}, {"responses", responses}});
}

std::string DevServerPeer::create_token() const {
    return control("POST", "tokens", nlohmann::json::object())["token"].get<std::string>();
}

}  // namespace quibex::test
