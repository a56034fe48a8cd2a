/*
 * Turns a method, a URL and a set of options into one http::Request and hands it to the shared
 * transport. request() checks the verb, starts from common_headers(), lets the caller's headers
 * replace those of the same name, copies the other options across and logs the outcome with its
 * duration. The object keeps nothing between calls except its two shared pointers, and the token
 * is read from the store anew for each request.
 */
#include "service/service_client.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "common/constants.h"
#include "common/strings.h"
#include "config/config_store.h"
#include "http/create_http_client.h"
#include "http/device_id.h"
#include "http/safe_url.h"
#include "logging/log.h"

namespace quibex {

namespace {

double elapsed_ms(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

ServiceClient::ServiceClient(std::shared_ptr<const ConfigStore> store,
                             std::shared_ptr<http::HttpClient> transport)
    : store_(std::move(store)), transport_(std::move(transport)) {
    // The test must read the member: the parameter was moved from above and is empty by now.
    if (!transport_)
        throw std::invalid_argument("ServiceClient needs a transport");
}

http::Headers ServiceClient::common_headers() const {
    http::Headers headers{{"QZ-FROM-APP", std::string(APP_NAME)},
                          {"QZ-FROM-DEVICE-ID", get_device_id()}};
    std::string token;
    if (store_) {
        try {
            token = trim(store_->token());
        } catch (const std::exception&) {
            // A store that cannot be read counts as signed out: the request still goes out,
            // without Authorization.
            token.clear();
        }
    }
    if (!token.empty())
        headers.emplace_back("Authorization", "Bearer " + token);
    return headers;
}

http::Response ServiceClient::request(const std::string& method, const std::string& url,
                                      const RequestOptions& options) const {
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
    request.headers = common_headers();
    for (const auto& header : options.headers) {
        // Names compare without regard to case, so a caller's "authorization" replaces the
        // "Authorization" entry instead of going out beside it. Should the caller repeat a name,
        // the last one wins.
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
    request.on_upload_progress = options.on_upload_progress;

    try {
        http::Response response = transport_->send(request);
        log::info("HTTP {} {} -> {} in {:.1f}ms", upper, http::safe_url(url), response.status,
                  elapsed_ms(start));
        return response;
    } catch (const http::TransportError& e) {
        // Only the kind of failure is logged; the exception itself goes on to the caller.
        log::error("HTTP {} failed after {:.1f}ms ({})", upper, elapsed_ms(start), e.kind_name());
        throw;
    }
}

std::shared_ptr<ServiceClient> make_service_client(std::shared_ptr<const ConfigStore> store) {
    return std::make_shared<ServiceClient>(std::move(store), http::create_http_client());
}

}  // namespace quibex
