#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

#include "auth/auth_app.h"
#include "auth/sign_in_flow.h"
#include "ui/auth/auth_operations.h"
#include "ui/auth/auth_view.h"
#include "ui/auth/task_spawner.h"

namespace quibex {

class ConfigStore;
class ServiceClient;

// The program side of the sign-in and sign-out window: the operations the window calls, the
// activation attempt with its polling, sign-out, and the process's exit code. It talks to the
// window only through AuthView, so the web page and the classic windows share it.
//
// An attempt is alive while the generation equals the value its start produced; everything
// that ends or replaces an attempt increments it, and a loop that sees another value stops
// without another word to the window.
//
// Create it with std::make_shared: background work keeps the object alive while it runs.
class AuthWindowApi final : public AuthOperations,
                            public std::enable_shared_from_this<AuthWindowApi> {
  public:
    struct Options {
        std::string mode = "signin";  // or "signout"
        std::shared_ptr<ConfigStore> config;
        // How the window reaches the service; empty: a client over this platform's backend.
        std::shared_ptr<const ServiceClient> service;
        // Monotonic time and waiting; the polling delays and the 0.2 s slices go through it.
        std::shared_ptr<Waiter> waiter;
        TaskSpawner spawn;            // empty: detached_threads()
        std::ostream* out = nullptr;  // where "TOKEN-SAVED" goes; empty: std::cout
        std::string platform;         // "platform" of init; empty: this system's name
        // The outer window size first asked for; ready() corrects it.
        int requested_width = 0;
        int requested_height = 0;
    };

    explicit AuthWindowApi(Options options);
    ~AuthWindowApi() override;

    // Hands over the window; nothing is sent before. The view must outlive the api's use.
    void attach(AuthView* view);

    void ready(const nlohmann::json& inner_width = nullptr,
               const nlohmann::json& inner_height = nullptr) override;
    void submit_email(const nlohmann::json& address) override;
    void resend(const nlohmann::json& address = nullptr,
                const nlohmann::json& screen = nullptr) override;
    void change_email() override;
    void link_expired() override;
    void cancel() override;
    void close() override;
    void confirm_signout() override;
    void window_closed() override;

    // 0 after a validated sign-in or a completed sign-out, else 2.
    int exit_code() const { return exit_code_.load(); }
    bool loaded() const { return loaded_.load(); }
    const std::string& mode() const { return mode_; }
    // The outer size last asked for.
    std::pair<int, int> requested_size() const;

  private:
    long next_generation();
    bool alive(long generation) const { return generation_.load() == generation; }
    // Sliced wait that gives up as soon as `generation` is abandoned.
    bool wait_watching(long generation, std::chrono::milliseconds duration);
    void send(const std::string& method, std::vector<nlohmann::ordered_json> args = {});
    void start_activation(const std::string& address, const std::string& screen);
    void poll(long generation, const std::string& activation_id, const std::string& address);
    void sign_out();
    void destroy_window();
    std::string stored_email() const;

    const std::string mode_;
    std::shared_ptr<ConfigStore> config_;
    std::shared_ptr<const ServiceClient> service_;
    std::shared_ptr<Waiter> waiter_;
    TaskSpawner spawn_;
    std::ostream& out_;
    std::string platform_;
    AuthApp auth_;

    std::atomic<AuthView*> view_{nullptr};
    mutable std::mutex size_mutex_;
    int requested_width_;
    int requested_height_;
    std::mutex generation_mutex_;
    std::atomic<long> generation_{0};
    std::atomic<bool> loaded_{false};
    std::atomic<int> exit_code_;
};

}  // namespace quibex
