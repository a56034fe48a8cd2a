/*
 * Carries the page's calls to the AuthOperations method of the same name, with arguments turned
 * from Qt's JSON values into nlohmann ones. Nothing is returned to the page.
 */
#include "gui/qt/web/auth_bridge.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace quibex {

namespace {

// A QJsonDocument holds only an array or an object, so a bare value travels inside a one-element
// array: the string abc becomes ["abc"], is parsed and taken out again. Text that does not parse
// gives null rather than an exception.
nlohmann::json to_json(const QJsonValue& value) {
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    const auto parsed = nlohmann::json::parse(text.toStdString(), nullptr, false);
    return parsed.is_array() && parsed.size() == 1 ? parsed[0] : nlohmann::json();
}

}  // namespace

void AuthBridge::ready(const QJsonValue& inner_width, const QJsonValue& inner_height) {
    operations_.ready(to_json(inner_width), to_json(inner_height));
}
void AuthBridge::submit_email(const QJsonValue& address) {
    operations_.submit_email(to_json(address));
}
void AuthBridge::resend(const QJsonValue& address, const QJsonValue& screen) {
    operations_.resend(to_json(address), to_json(screen));
}
void AuthBridge::change_email() {
    operations_.change_email();
}
void AuthBridge::link_expired() {
    operations_.link_expired();
}
void AuthBridge::cancel() {
    operations_.cancel();
}
void AuthBridge::close() {
    operations_.close();
}
void AuthBridge::confirm_signout() {
    operations_.confirm_signout();
}

}  // namespace quibex
