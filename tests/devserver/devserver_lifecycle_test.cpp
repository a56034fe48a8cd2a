/*
 * Tests how the development server starts, fails, stops and copes with a broken connection. Most
 * of the work goes through the DevServer helper, but start failures run the program through the
 * shell to see its exit status. The abandoned upload is sent over a raw socket, which allows a
 * request to be cut off in the middle, and the server's journal then shows when it was dealt with.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <regex>
#include <thread>

#include "curl_command.h"
#include "devserver.h"
#include "temp_dir.h"
#include "test_data.h"

namespace quibex::test {
namespace {

using nlohmann::json;

TEST(DevServerLifecycle, FirstLineNamesTheUrlAndSigtermEndsWithStatusZero) {
    DevServer server;
    const auto output = server.output();
    const auto first_line = output.substr(0, output.find('\n'));
    EXPECT_EQ(first_line, "listening on http://127.0.0.1:" + std::to_string(server.port()));
    EXPECT_GT(server.port(), 0);
    EXPECT_EQ(server.stop(), 0);
}

TEST(DevServerLifecycle, BadCommandLinesExitWithStatusTwo) {
    TempDir dir;
    const std::string binary = QUIBEX_DEVSERVER_PATH;
    // In turn: no data folder, an unknown option, a port above 65535, a base path without a
    // leading slash, and --data without its value.
    const std::string command_lines[] = {
        binary + " --port 0",
        binary + " --port 0 --data " + dir.path().string() + " --frobnicate",
        binary + " --port 70000 --data " + dir.path().string(),
        binary + " --port 0 --data " + dir.path().string() + " --base-path api",
        binary + " --port 0 --data",
    };
    for (const auto& command : command_lines) {
        // system returns a wait status, so the exit code has to be taken out with WEXITSTATUS, and
        // only after WIFEXITED holds.
        const int status = std::system((command + " >/dev/null 2>&1").c_str());
        ASSERT_TRUE(WIFEXITED(status)) << command;
        EXPECT_EQ(WEXITSTATUS(status), 2) << command;
    }
}

TEST(DevServerLifecycle, PortInUseIsAStartFailureNotAHang) {
    DevServer first;
    // Its own data folder, so that the two servers compete for the port and not for their files.
    TempDir dir;
    const auto command = std::string(QUIBEX_DEVSERVER_PATH) + " --port " +
                         std::to_string(first.port()) + " --data " + dir.path().string() +
                         " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    // Status 1 stands for a failed start, as opposed to 2 for a bad command line.
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

// Connects to the port on the loopback address. The caller owns the returned socket; -1 means no
// connection.
int connect_to(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Waits (bounded) until the server has finished request number `n` of its journal.
json finished_request(DevServer& server, int n) {
    // 500 tries with 10 ms between them wait about five seconds, plus the time the journal
    // requests take.
    for (int attempt = 0; attempt < 500; ++attempt) {
        for (const auto& request : server.requests()) {
            // A null status marks a request that is still being handled.
            if (request["n"] == n && !request["status"].is_null())
                return request;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return nullptr;
}

TEST(DevServerLifecycle, ClientVanishingMidUploadLeavesNothingAndTheServerHealthy) {
    DevServer server;
    const auto token = server.create_token();
    const std::string boundary = "quibexboundary";
    const std::string head =
        "--" + boundary +
        "\r\nContent-Disposition: form-data; name=\"Files[0].RelativeFolderPath\"\r\n\r\n"
        "ToVorsel\r\n--" +
        boundary +
        "\r\nContent-Disposition: form-data; name=\"files[0].Type\"\r\n\r\nToVorsel\r\n--" +
        boundary +
        "\r\nContent-Disposition: form-data; name=\"Files[0].File\"; filename=\"a.pdf\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\n";
    // 256 KiB, or 262144 bytes, is far below the 10000000 announced in Content-Length, so the body
    // is still incomplete when the socket closes.
    const auto partial_file = binary_content(256 * 1024, 5);
    const std::string request =
        "POST " + server.base_path() +
        "/api/upload/multiple HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
        "\r\nContent-Type: multipart/form-data; boundary=" + boundary +
        "\r\nContent-Length: 10000000\r\n\r\n" + head + partial_file;

    const int fd = connect_to(server.port());
    ASSERT_GE(fd, 0);
    std::size_t sent = 0;
    while (sent < request.size()) {
        // send may take only part of the data. MSG_NOSIGNAL turns a broken connection into an
        // error return, where SIGPIPE would end the whole test program.
        const auto n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        ASSERT_GT(n, 0);
        sent += static_cast<std::size_t>(n);
    }
    ::close(fd);

    const auto outcome = finished_request(server, 1);
    ASSERT_FALSE(outcome.is_null()) << "the server never finished the abandoned upload";
    EXPECT_EQ(outcome["status"], 400);
    // Checked only after the journal shows the request as finished, since before that the server
    // may still hold partial data.
    EXPECT_EQ(files_under(server.data_dir() / "received"), std::vector<std::string>{});
    EXPECT_EQ(files_under(server.data_dir() / "incoming"), std::vector<std::string>{});

    // A complete upload with the same token shows that the server still works.
    TempDir dir;
    write_file(dir / "b.pdf", "after");
    auto args = client_headers(token);
    const auto form = upload_form({{"ToVorsel", "ToVorsel", dir / "b.pdf"}});
    args.insert(args.end(), form.begin(), form.end());
    args.push_back(server.base_url() + "/api/upload/multiple");
    EXPECT_EQ(run_curl(args).status, 200);
    EXPECT_EQ(server.stop(), 0);
}

TEST(DevServerLifecycle, UnknownPathsAnswer404Json) {
    DevServer server;
    for (const auto* path : {"/__control/nothing", "/uploadservicetest/api/nothing", "/"}) {
        const auto result = server.client()->Get(path);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 404) << path;
        EXPECT_TRUE(json::parse(result->body).contains("message")) << path;
    }
}

}  // namespace
}  // namespace quibex::test
