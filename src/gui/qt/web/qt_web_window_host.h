#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <utility>

#include "ui/auth/web_window_host.h"

class QWebEngineView;
class QWebEngineProfile;

namespace quibex {

// The top-level window: a fixed-size frame around the web view that reports its closing.
class WebWindowFrame final : public QWidget {
  public:
    explicit WebWindowFrame(AuthOperations& operations) : operations_(operations) {}

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    AuthOperations& operations_;
};

// The sign-in page in Qt WebEngine, talking to the program over Qt WebChannel.
class QtWebWindowHost final : public WebWindowHost, public AuthView {
  public:
    QtWebWindowHost();
    ~QtWebWindowHost() override;

    AuthView& create_window(const WebWindowSpec& spec, AuthOperations& operations) override;
    void run() override;

    void call(const std::string& method, const std::vector<nlohmann::ordered_json>& args) override;
    void resize(int width, int height) override;
    void center() override;
    void destroy() override;

  private:
    QPointer<WebWindowFrame> frame_;
    QPointer<QWebEngineView> view_;
    QWebEngineProfile* profile_ = nullptr;
    // The content size last asked for; the window may be smaller to fit its screen.
    std::pair<int, int> requested_{0, 0};
};

}  // namespace quibex
