#include "exchange.h"

namespace quibex::devserver {

void reply_json(httplib::Response& res, int status, const nlohmann::json& body) {
    res.status = status;
    // A text that is not UTF-8 (a name quoted in an error) is answered with replacement
    // characters rather than failing the answer.
    res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                    "application/json");
}

void reply_message(httplib::Response& res, int status, const std::string& message) {
    reply_json(res, status, {{"message", message}});
}

bool read_raw_body(Exchange& ex, const std::function<bool(const char*, std::size_t)>& sink) {
    if (ex.reader == nullptr) {
        if (!ex.body.empty())
            sink(ex.body.data(), ex.body.size());
        return true;
    }
    if (ex.req.is_multipart_form_data()) {
        // The library parses a multipart body whenever the request says it is one, and then
        // calls only the part callbacks. To see the bytes themselves, hide the content type.
        // The request object is not const inside the library; only our view of it is.
        auto& headers = const_cast<httplib::Request&>(ex.req).headers;
        headers.erase("Content-Type");
        headers.emplace("Content-Type", "application/octet-stream");
    }
    return (*ex.reader)([&](const char* data, std::size_t size) { return sink(data, size); });
}

bool drain_body(Exchange& ex) {
    return read_raw_body(ex, [](const char*, std::size_t) { return true; });
}

nlohmann::json json_body(const Exchange& ex) {
    if (ex.body.find_first_not_of(" \t\r\n") == std::string::npos) {
        return nlohmann::json::object();
    }
    return nlohmann::json::parse(ex.body, nullptr, false);
}

}  // namespace quibex::devserver
