/*
 * Sends one POST that ends the session at the configured service and reports the result as a log
 * line, a console line and a bool. The URL comes from the settings, the headers and the transport
 * from the service client. A missing URL or a missing Authorization header ends the call before
 * anything is sent. When an answer arrives, its status stays in last_status_ for the caller to
 * read afterwards.
 */
#include "auth/session_manager.h"

#include <algorithm>

#include "common/strings.h"
#include "config/config_store.h"
#include "logging/log.h"
#include "service/service_client.h"

namespace quibex {

SessionManager::SessionManager(std::shared_ptr<ConfigStore> config,
                               std::shared_ptr<const ServiceClient> service, std::ostream& console)
    : config_(std::move(config)), service_(std::move(service)), console_(console) {}

std::optional<std::string> SessionManager::deactivate_url() const {
    // Trimming makes a setting of blanks count as unset, so it gives nullopt and not a bare path.
    std::string base = trim(config_->get(key::upload_url, ""));
    if (base.empty())
        return std::nullopt;
    if (base.back() == '/')
        base.pop_back();
    return base + "/api/sessions/deactivate";
}

bool SessionManager::deactivate_session() {
    // Cleared first, so that a skipped or failed call cannot show the status of an earlier one.
    last_status_.reset();
    std::optional<std::string> url;
    try {
        url = deactivate_url();
    } catch (const std::exception& e) {
        log::debug("Failed building deactivate URL: {}", e.what());
    }
    // An exception above leaves url empty, so it takes the same exit as a missing setting.
    if (!url) {
        log::info("Session deactivate skipped: no base upload_url configured");
        console_ << "[session] deactivate skipped (no upload_url)" << std::endl;
        return false;
    }
    try {
        http::Request request;
        request.method = "POST";
        request.url = *url;
        request.headers = service_->common_headers();
        // Whether a token exists is read from the headers themselves. The comparison is
        // case-sensitive, so it relies on common_headers() spelling the name exactly this way.
        const bool has_auth = std::any_of(request.headers.begin(), request.headers.end(),
                                          [](const auto& h) { return h.first == "Authorization"; });
        if (!has_auth) {
            log::info("Session deactivate skipped: no token present");
            console_ << "[session] deactivate skipped (no token)" << std::endl;
            return false;
        }
        request.connect_timeout = std::chrono::seconds(5);
        request.read_timeout = std::chrono::seconds(5);
        request.total_timeout = std::chrono::seconds(5);
        request.verify = config_->requests_verify();
        // Sent directly, not through the logged wrapper: it writes its own lines below.
        const http::Response response = service_->transport().send(request);
        // Stored before the range check, so a 401 or 500 can be read through last_status()
        // although the call returns false.
        last_status_ = response.status;
        if (response.status >= 200 && response.status < 300) {
            log::info("Session deactivated ({})", response.status);
            console_ << "[session] deactivated OK (" << response.status << ")" << std::endl;
            return true;
        }
        log::warning("Session deactivate failed HTTP {}", response.status);
        console_ << "[session] deactivate failed HTTP " << response.status << std::endl;
        return false;
    } catch (const http::TransportError& e) {
        // No answer came back from send(), so last_status_ is still empty here.
        log::warning("Session deactivate request error: {}", e.what());
        console_ << "[session] deactivate network error: " << e.what() << std::endl;
        return false;
    } catch (const std::exception& e) {
        log::warning("Unexpected error during session deactivate: {}", e.what());
        console_ << "[session] deactivate unexpected error: " << e.what() << std::endl;
        return false;
    }
}

}  // namespace quibex
