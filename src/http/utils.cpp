/*
 * Resolves runtime paths and sends service calls through one logged wrapper. logged_request starts
 * from the common headers, lays the caller's headers over them, copies the options into a request
 * and hands it to the shared transport. The config store and the transport are process-wide and
 * guarded by one mutex, which is held only while a pointer is read or replaced, not during a
 * request.
 */
#include "http/utils.h"
#include "common/path_text.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <stdexcept>

#include "common/constants.h"
#include "common/runtime_layout.h"
#include "common/strings.h"
#include "config/config_fact.h"
#include "http/device_id.h"
#include "logging/log.h"
#include "platform/platform_factory.h"

namespace quibex {

namespace fs = std::filesystem;

namespace {

// Guards both pointers below. The getters return shared_ptr copies, so an object in use stays
// alive when another thread replaces it.
std::mutex g_mutex;
std::shared_ptr<ConfigFact> g_config;
std::shared_ptr<http::HttpClient> g_transport;

double elapsed_ms(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

std::string Utils::get_runtime_base_dir() {
    return runtime_layout().base_dir.string();
}

std::string Utils::resolve_runtime_path(std::initializer_list<std::string> segments) {
    fs::path path = runtime_layout().base_dir;
    for (const auto& segment : segments)
        path /= utf8_path(segment);
    return path.string();
}

std::string Utils::get_icon_image_path(const std::string& name) {
    return resolve_runtime_path({"resources", "icons", name});
}

std::string Utils::get_device_id() {
    return quibex::get_device_id();
}

http::Headers Utils::get_common_headers(const ConfigFact* store) {
    http::Headers headers{{"QZ-FROM-APP", std::string(APP_NAME)},
                          {"QZ-FROM-DEVICE-ID", get_device_id()}};
    std::string token;
    if (store != nullptr) {
        try {
            token = trim(store->get("AUTH", "oauth_token", ""));
        } catch (const std::exception&) {
            // A store that cannot be read counts as one without a token: the request still goes
            // out, just without "Authorization".
            token.clear();
        }
    }
    if (!token.empty())
        headers.emplace_back("Authorization", "Bearer " + token);
    return headers;
}

// Takes the same steps as http::safe_url; change both together, or the same address will look
// different in different messages.
std::string Utils::safe_url(const std::string& url) {
    std::string rest = url;
    if (auto cut = rest.find_first_of("?#"); cut != std::string::npos)
        rest.resize(cut);
    std::string scheme;
    if (auto pos = rest.find("://"); pos != std::string::npos) {
        scheme = rest.substr(0, pos + 3);
        rest = rest.substr(pos + 3);
    }
    const auto slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    const std::string path = slash == std::string::npos ? "" : rest.substr(slash);
    if (auto at = authority.rfind('@'); at != std::string::npos)
        authority = authority.substr(at + 1);
    std::string host;
    if (!authority.empty() && authority.front() == '[') {
        host = authority.substr(0, authority.find(']') + 1);  // IPv6 literal
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    return scheme + to_lower(host) + path;
}

http::Response Utils::logged_request(const std::string& method, const std::string& url,
                                     const RequestOptions& options) {
    // Started before the headers are built, so the logged time also covers reading the store and
    // the device id.
    const auto start = std::chrono::steady_clock::now();
    static const std::array<const char*, 7> verbs{"GET",    "POST", "PUT",    "PATCH",
                                                  "DELETE", "HEAD", "OPTIONS"};
    const std::string upper = to_upper(method);
    if (std::find(verbs.begin(), verbs.end(), upper) == verbs.end()) {
        throw std::invalid_argument("Unsupported HTTP method: " + method);
    }

    http::Request request;
    request.method = upper;
    request.url = url;
    // The temporary shared_ptr lives until the end of this statement, which keeps the raw pointer
    // valid for the whole call. Without a store it is null and no token is added.
    request.headers = get_common_headers(config().get());
    for (const auto& header : options.headers) {
        // Names are compared without regard to case, so a caller's "authorization" replaces the
        // store's token. If the caller lists a name twice, the later entry stays.
        std::erase_if(request.headers,
                      [&](const auto& h) { return iequals(h.first, header.first); });
        request.headers.push_back(header);
    }
    request.query = options.query;
    request.form = options.form;
    request.json = options.json;
    request.files = options.files;
    request.connect_timeout = options.connect_timeout;
    request.read_timeout = options.read_timeout;
    request.verify = options.verify;
    request.ca_file = options.ca_file;
    request.follow_redirects = true;
    request.on_body_chunk = options.on_body_chunk;

    try {
        http::Response response = transport()->send(request);
        log::info("HTTP {} {} -> {} in {:.1f}ms", upper, safe_url(url), response.status,
                  elapsed_ms(start));
        return response;
    } catch (const http::TransportError& e) {
        // Only the kind is logged, because the exception's text can quote the whole URL, query
        // included.
        log::error("HTTP {} failed after {:.1f}ms ({})", upper, elapsed_ms(start), e.kind_name());
        throw;
    }
}

void Utils::set_config(std::shared_ptr<ConfigFact> store) {
    std::lock_guard lock(g_mutex);
    g_config = std::move(store);
}

std::shared_ptr<ConfigFact> Utils::config() {
    std::lock_guard lock(g_mutex);
    return g_config;
}

void Utils::set_transport(std::shared_ptr<http::HttpClient> transport) {
    std::lock_guard lock(g_mutex);
    g_transport = std::move(transport);
}

std::shared_ptr<http::HttpClient> Utils::transport() {
    std::lock_guard lock(g_mutex);
    // Created on first use under the lock, so two threads calling at once get the same client.
    // Setting a null transport makes the next call create a new one.
    if (!g_transport)
        g_transport = PlatformFactory::create_http_client();
    return g_transport;
}

}  // namespace quibex
