#pragma once

#include <QJsonValue>
#include <QObject>

#include "ui/auth/auth_operations.h"

namespace quibex {

// The object the page sees as "api" through the web channel. It only converts arguments and
// forwards: every rule lives behind AuthOperations. The page's shim always passes every
// argument (null for a missing one), so each slot has a fixed arity.
class AuthBridge final : public QObject {
    Q_OBJECT
  public:
    AuthBridge(AuthOperations& operations, QObject* parent)
        : QObject(parent), operations_(operations) {}

    Q_INVOKABLE void ready(const QJsonValue& inner_width, const QJsonValue& inner_height);
    Q_INVOKABLE void submit_email(const QJsonValue& address);
    Q_INVOKABLE void resend(const QJsonValue& address, const QJsonValue& screen);
    Q_INVOKABLE void change_email();
    Q_INVOKABLE void link_expired();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void close();
    Q_INVOKABLE void confirm_signout();

  private:
    AuthOperations& operations_;
};

}  // namespace quibex
