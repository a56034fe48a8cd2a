#include "server_runner.h"

#include <pthread.h>
#include <sys/socket.h>

#include <csignal>
#include <memory>
#include <thread>

#include "connection_pool.h"
#include "console.h"
#include "endpoints.h"
#include "router.h"
#include "service.h"
#include "tls_material.h"

namespace quibex::devserver {

namespace {

sigset_t stop_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

std::unique_ptr<httplib::Server> make_server(const CommandLine& line) {
    if (!line.tls_dir)
        return std::make_unique<httplib::Server>();
    const auto files = prepare_tls_material(*line.tls_dir);
    auto server =
        std::make_unique<httplib::SSLServer>(files.server_cert.c_str(), files.server_key.c_str());
    if (!server->is_valid()) {
        throw std::runtime_error("cannot load " + files.server_cert.string() + " and its key");
    }
    return server;
}

void configure(httplib::Server& server) {
    server.new_task_queue = [] { return new ConnectionPool(); };
    // Short idle keep-alive: an idle connection holds a worker, and shutdown waits for it.
    server.set_keep_alive_timeout(2);
    server.set_read_timeout(10);
    server.set_write_timeout(10);
    server.set_tcp_nodelay(true);
    // The library's default adds SO_REUSEPORT, which lets a second server bind a port that is
    // in use and silently share it. SO_REUSEADDR alone still allows a quick restart on the
    // same port while old connections linger in TIME_WAIT.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
}

int bind(httplib::Server& server, int port) {
    if (port == 0)
        return server.bind_to_any_port("127.0.0.1");
    return server.bind_to_port("127.0.0.1", port) ? port : -1;
}

}  // namespace

int run_server(const CommandLine& line) {
    // Block the stop signals in every thread (workers inherit the mask) and take them in one
    // watcher thread, where stopping the server is safe. Writes to vanished clients must fail
    // with EPIPE instead of killing the process.
    const sigset_t signals = stop_signals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<httplib::Server> server;
    int port = -1;
    try {
        prepare_data_dir(line.data_dir);
        server = make_server(line);
        configure(*server);
        port = bind(*server, line.port);
    } catch (const std::exception& error) {
        log_line(std::string("quibex-devserver: ") + error.what());
        return 1;
    }
    if (port <= 0) {
        log_line("quibex-devserver: cannot listen on 127.0.0.1:" + std::to_string(line.port));
        return 1;
    }

    const std::string root_url =
        std::string(line.tls_dir ? "https" : "http") + "://127.0.0.1:" + std::to_string(port);
    StopSignal stop;
    std::unique_ptr<Service> service;
    try {
        service = std::make_unique<Service>(ServiceConfig{line.data_dir, line.base_path, root_url,
                                                          line.release_dir, line.auto_approve},
                                            stop);
    } catch (const std::exception& error) {
        log_line(std::string("quibex-devserver: ") + error.what());
        return 1;
    }
    Router router(*server, service->requests, line.base_path);
    add_upload_endpoint(router, *service);
    add_auth_endpoints(router, *service);
    add_release_endpoints(router, *service);
    add_control_endpoints(router, *service);
    router.add_fallbacks();

    std::atomic<bool> finished{false};
    std::thread watcher([&] {
        int signal = 0;
        sigwait(&signals, &signal);
        stop.request();
        // stop() is a no-op until the accept loop runs; a signal that arrives in between
        // must not be lost.
        while (!finished) {
            if (server->is_running()) {
                server->stop();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });

    print_line("listening on " + root_url);
    const bool clean = server->listen_after_bind();
    finished = true;
    if (!stop.requested())
        pthread_kill(watcher.native_handle(), SIGTERM);
    watcher.join();
    log_line("quibex-devserver: stopped");
    return clean || stop.requested() ? 0 : 1;
}

}  // namespace quibex::devserver
