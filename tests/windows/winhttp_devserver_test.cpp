// The WinHTTP backend against the Linux quibex-devserver (started by with_devserver.sh).
#include <gtest/gtest.h>

#include <algorithm>

#include <random>

#include "common/path_text.h"
#include "common/sha256.h"
#include "devserver_peer.h"
#include "http/windows/winhttp_client.h"
#include "temp_dir.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The generator starts from the fixed seed 42 on each call, so the same size gives the same bytes
// in every run and a shorter result is a prefix of a longer one.
std::string random_bytes(std::size_t size) {
    std::mt19937 generator(42);
    std::string out(size, '\0');
    for (auto& c : out)
        c = static_cast<char>(generator() & 0xFF);
    return out;
}

// GoogleTest builds a new fixture object for each test, so client, tmp and peer are not carried
// from one test to the next. The skip in SetUp keeps the test body from running, which is why the
// bodies dereference peer without checking it.
class WinHttpDevServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        peer = test::DevServerPeer::from_environment();
        if (!peer)
            GTEST_SKIP() << "needs the devserver: run through with_devserver.sh";
    }

    // Needs peer to be set. Paths are relative to the API base, which already contains
    // /uploadservicetest; tests that leave the API build their URL from root_url() instead. The
    // time-outs keep a broken exchange from hanging the run.
    http::Request request(const std::string& method, const std::string& path) const {
        http::Request r;
        r.method = method;
        r.url = peer->base_url() + path;
        r.connect_timeout = 5s;
        r.read_timeout = 10s;
        return r;
    }
    // What the client threw, as "kind: message"; fails the test when nothing was thrown.
    static std::string failure_of(http::HttpClient& client, const http::Request& r) {
        // Only TransportError is turned into text. Another exception type leaves this helper and
        // fails the test through GoogleTest. After an unexpected answer the empty string makes the
        // caller's comparison of the kind fail too.
        try {
            const auto response = client.send(r);
            ADD_FAILURE() << "answered " << response.status;
            return "";
        } catch (const http::TransportError& e) {
            return e.kind_name() + ": " + e.what();
        }
    }
    // "ReadTimeout: message" gives "ReadTimeout". Without a colon find returns npos and substr
    // keeps the whole text, so an empty failure stays empty.
    static std::string kind_of(const std::string& failure) {
        return failure.substr(0, failure.find(':'));
    }

    std::optional<test::DevServerPeer> peer;
    http::WinHttpClient client;
    test::TempDir tmp;
};

TEST_F(WinHttpDevServerTest, EveryStatusIsAnAnswer) {
    // Each request to the endpoint uses up one script entry, so these must stand in the same order
    // as the expected statuses in the loop below.
    peer->script("validate", {{{"status", 204}},
                              {{"status", 401}},
                              {{"status", 404}},
                              {{"status", 500}, {"body", "oops"}},
                              {{"status", 503}}});
    for (int expected : {204, 401, 404, 500, 503}) {
        // An error status such as 401 or 503 must come back as a response; if send threw for it,
        // the exception would end the test here.
        const auto response = client.send(request("GET", "/api/auth/validate"));
        EXPECT_EQ(response.status, expected);
        if (expected == 500) {
            EXPECT_EQ(response.body, "oops");
            EXPECT_EQ(response.header("Content-Type"), "text/plain");
        }
    }
}

TEST_F(WinHttpDevServerTest, HeadersJsonBodiesAndTokens) {
    const std::string token = peer->create_token();
    auto validate = request("GET", "/api/auth/validate");
    validate.headers = {{"QZ-FROM-APP", "Vorsel Quibex"},
                        {"QZ-FROM-DEVICE-ID", "device-1"},
                        {"Authorization", "Bearer " + token}};
    const auto valid = client.send(validate);
    EXPECT_EQ(valid.status, 200) << valid.body;
    EXPECT_EQ(nlohmann::json::parse(valid.body)["valid"], true);

    // Relies on Authorization being the last header in the list above; a header appended after it
    // would be overwritten instead.
    validate.headers.back().second = "Bearer wrong";
    EXPECT_EQ(client.send(validate).status, 401);

    auto initiate = request("POST", "/api/auth/initiate");
    initiate.json = nlohmann::json{{"Email", "user@example.invalid"}};
    const auto started = client.send(initiate);
    EXPECT_EQ(started.status, 200) << started.body;
    EXPECT_TRUE(nlohmann::json::parse(started.body).contains("activationGuid"));
    // The initiate endpoint only looks for an '@' and for line breaks, so this text without an '@'
    // is refused with 400.
    initiate.json = nlohmann::json{{"Email", "no address"}};
    EXPECT_EQ(client.send(initiate).status, 400);

    // The query reaches the server; the server logs the path without it.
    auto poll = request("GET", "/api/auth/token");
    // The 404 proves that the query arrived: the token endpoint answers 400 when guid is missing
    // or empty, and 404 only when it has a guid it does not know.
    poll.query = {{"guid", "00000000-0000-0000-0000-000000000000"}};
    EXPECT_EQ(client.send(poll).status, 404);

    // Five sends were made above: 0 and 1 validate, 2 and 3 initiate, 4 the poll. Adding a send in
    // between shifts the indexes below. The size is asserted, not just expected, because indexing
    // a shorter list would be invalid.
    const auto seen = peer->requests();
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0]["app"], "Vorsel Quibex");
    EXPECT_EQ(seen[0]["device_id"], "device-1");
    EXPECT_EQ(seen[0]["authorization"], true);
    // The initiate request was built without headers, so this also shows that the token of the
    // earlier requests does not stick to the client.
    EXPECT_EQ(seen[2]["authorization"], false);
    EXPECT_EQ(seen[4]["path"], "/uploadservicetest/api/auth/token");
}

TEST_F(WinHttpDevServerTest, MultipartSendsTextFieldsFirstAndStreamsFilesFromDisk) {
    // 307207 bytes; the extra 7 leave a tail that is not a whole KiB, so a sender that drops or
    // pads its last chunk is caught by size and digest.
    const std::string big = random_bytes(300 * 1024 + 7);  // several chunks
    test::write_file(tmp / "scan 1.pdf", big);
    // The name is spelled as UTF-8 bytes. On Windows a path built straight from a narrow string is
    // decoded with the active code page, so utf8_path does the conversion.
    const fs::path odd = tmp.path() / utf8_path("Bericht M\xC3\xBCller.pdf");
    test::write_file(odd, "%PDF-1.4 small");
    // An empty file must still produce its own part, acknowledgement and digest, although there is
    // no content to read for it.
    test::write_file(tmp / "empty.dx_", "");

    auto upload = request("POST", "/api/upload/multiple");
    upload.headers = {{"Authorization", "Bearer " + peer->create_token()}};
    const std::vector<std::string> names{"scan 1.pdf", "Bericht M\xC3\xBCller.pdf", "empty.dx_"};
    const std::vector<fs::path> paths{tmp / "scan 1.pdf", odd, tmp / "empty.dx_"};
    // Text fields and files go into separate lists, so the order among parts of different lists is
    // the client's decision and is checked below. The mixed "Files" and "files" spelling is
    // repeated exactly in the expected names.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string index = std::to_string(i);
        upload.form.emplace_back("Files[" + index + "].RelativeFolderPath", "ToVorsel/sub 1");
        upload.form.emplace_back("files[" + index + "].Type", "ToVorsel");
        upload.files.push_back({"Files[" + index + "].File", paths[i], names[i]});
    }
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
    // The callback captures progress by reference, so the vector has to outlive the send.
    upload.on_upload_progress = [&](std::uint64_t sent, std::uint64_t total) {
        progress.emplace_back(sent, total);
    };
    const auto response = client.send(upload);
    ASSERT_EQ(response.status, 200) << response.body;
    const auto acks = nlohmann::json::parse(response.body);
    ASSERT_EQ(acks.size(), 3u);
    // The digests come from the one read that sent the files; progress climbs to the whole body.
    ASSERT_EQ(response.file_sha256.size(), 3u);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().first, progress.back().second);
    // The total covers the whole multipart body, with the field texts, part headers and other
    // files, so it must exceed the largest file alone.
    EXPECT_GT(progress.back().second, big.size());
    // Pairs compare by sent first and then by total, so a sorted list means that the sent count
    // never went backwards.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    for (const auto& ack : acks)
        EXPECT_EQ(ack["success"], true) << ack.dump();

    const auto received = peer->received();
    ASSERT_EQ(received.size(), 3u);
    // All six text fields come before the first file, though the loop above added them per file.
    // The server can then know a file's folder and type before its content arrives. Each received
    // record is expected to list the fields of the whole request, hence one list for all three.
    const std::vector<std::string> order{"Files[0].RelativeFolderPath",
                                         "files[0].Type",
                                         "Files[1].RelativeFolderPath",
                                         "files[1].Type",
                                         "Files[2].RelativeFolderPath",
                                         "files[2].Type",
                                         "Files[0].File",
                                         "Files[1].File",
                                         "Files[2].File"};
    // Two digests are held against a fresh hash of the file on disk: the server's, which proves
    // the bytes arrived intact, and the client's own, which proves that it hashed what it sent.
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(received[i]["fields"].get<std::vector<std::string>>(), order);
        EXPECT_EQ(received[i]["file_name"], names[i]);
        EXPECT_EQ(received[i]["relative_folder_path"], "ToVorsel/sub 1");
        EXPECT_EQ(received[i]["size"], fs::file_size(paths[i]));
        EXPECT_EQ(received[i]["sha256"], sha256_file_hex(paths[i]));
        EXPECT_EQ(response.file_sha256[i], sha256_file_hex(paths[i]));
    }
}

TEST_F(WinHttpDevServerTest, UnreadableFileFailsBeforeAnythingIsSent) {
    auto upload = request("POST", "/api/upload/multiple");
    upload.form = {{"Files[0].RelativeFolderPath", "ToVorsel"}, {"files[0].Type", "ToVorsel"}};
    // gone.pdf is never written. The empty request log afterwards shows that the client found this
    // out before the server had a request to record.
    upload.files.push_back({"Files[0].File", tmp / "gone.pdf", "gone.pdf"});
    EXPECT_EQ(kind_of(failure_of(client, upload)), "RequestException");
    EXPECT_TRUE(peer->requests().empty());
}

TEST_F(WinHttpDevServerTest, DownloadsStreamInChunksAndCanBeStoppedOrCutShort) {
    const std::string payload = random_bytes(1024 * 1024 + 17);
    // The file is placed in the release directory and fetched through root_url(), outside the API
    // base path.
    test::write_file(peer->release_dir() / "Setup.exe", payload);
    auto download = http::Request{};
    download.url = peer->root_url() + "/software/Setup.exe";
    download.read_timeout = 10s;
    std::string streamed;
    int chunks = 0;
    download.on_body_chunk = [&](const char* data, std::size_t size) {
        streamed.append(data, size);
        ++chunks;
        return true;
    };
    const auto response = client.send(download);
    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(response.body.empty()) << "a streamed body is not kept";
    EXPECT_EQ(streamed.size(), payload.size());
    // Compared with == inside EXPECT_TRUE because a failing EXPECT_EQ would print a megabyte of
    // binary data. The size check before it gives the readable hint.
    EXPECT_TRUE(streamed == payload);
    EXPECT_GT(chunks, 1);

    // Returning false from the callback asks the client to stop, and it must report that as its
    // own kind rather than as a connection failure.
    download.on_body_chunk = [](const char*, std::size_t) { return false; };
    EXPECT_EQ(kind_of(failure_of(client, download)), "Aborted");

    // The server promises the whole file and resets the connection after 100000 bytes.
    peer->script("installer", {{{"reset_after_bytes", 100000}}});
    std::size_t got = 0;
    download.on_body_chunk = [&](const char*, std::size_t size) {
        got += size;
        return true;
    };
    EXPECT_EQ(kind_of(failure_of(client, download)), "ConnectionError");
    // Only an upper limit can be checked, since a reset may discard bytes that were already on
    // their way to the reader.
    EXPECT_LE(got, 100000u);
}

TEST_F(WinHttpDevServerTest, TimeOutsEndWaitingForAServerThatStalls) {
    // In each case only one limit can fire in time. The first has a 400 ms read time-out and no
    // total; the second allows 20 s per read, so only the 600 ms total can end the 8 s wait.
    struct Case {
        const char* name;
        nlohmann::json script;
        std::chrono::milliseconds read;
        std::optional<std::chrono::milliseconds> total;
    };
    const Case cases[] = {
        {"no answer within the read time-out", {{"stall_ms", 8000}}, 400ms, std::nullopt},
        {"the total time-out cuts a long wait short", {{"delay_ms", 8000}}, 20s, 600ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The explicit array makes a script of one entry. A plain braced list around a single json
        // value may be taken as a copy of that value instead of an array.
        peer->script("validate", nlohmann::json::array({c.script}));
        auto r = request("GET", "/api/auth/validate");
        r.read_timeout = c.read;
        r.total_timeout = c.total;
        const auto start = std::chrono::steady_clock::now();
        const std::string failure = failure_of(client, r);
        EXPECT_EQ(kind_of(failure), "ReadTimeout") << failure;
        // The server holds back for 8 s, so finishing within 4 s proves that the client gave up by
        // itself, with room for a slow machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    }

    // An upload whose answer never comes: the body fits the socket buffers, the answer does not.
    test::write_file(tmp / "a.pdf", random_bytes(20000));
    peer->script("upload", {{{"stall_ms", 8000}}});
    auto upload = request("POST", "/api/upload/multiple");
    upload.form = {{"Files[0].RelativeFolderPath", "ToVorsel"}, {"files[0].Type", "ToVorsel"}};
    upload.files.push_back({"Files[0].File", tmp / "a.pdf", "a.pdf"});
    upload.read_timeout = 500ms;
    EXPECT_EQ(kind_of(failure_of(client, upload)), "ReadTimeout");
}

TEST_F(WinHttpDevServerTest, FailuresWithoutAnAnswerAreToldApart) {
    struct Case {
        std::string url;
        const char* kind;
    };
    // Port 1 on the loopback address is expected to have no listener, so connecting is refused.
    // The three InvalidURL cases fail on the text alone: no scheme, a scheme other than HTTP, and
    // no host. The last one reaches a real TLS port whose certificate must be rejected with the
    // request's default settings.
    const Case cases[] = {
        {"http://127.0.0.1:1/closed", "ConnectionError"},
        {"not a url", "InvalidURL"},
        {"ftp://127.0.0.1/file", "InvalidURL"},
        {"http:///no-host", "InvalidURL"},
        {peer->tls_root_url() + "/uploadservicetest/api/auth/validate", "SSLError"},
    };
    for (const auto& c : cases) {
        http::Request r;
        r.url = c.url;
        r.connect_timeout = 5s;
        EXPECT_EQ(kind_of(failure_of(client, r)), c.kind) << c.url;
    }
}

TEST_F(WinHttpDevServerTest, VerificationCanBeSwitchedOffAndAPrivateCaIsRefusedHonestly) {
    http::Request r;
    r.url = peer->tls_root_url() + "/uploadservicetest/api/auth/validate";
    r.verify = false;
    // The request carries no bearer token, so 401 is the endpoint's normal answer. Receiving it at
    // all shows that the TLS handshake was completed.
    EXPECT_EQ(client.send(r).status, 401) << "answered over TLS without verification";

    r.verify = true;
    // Even with the CA file given, the request must fail, because WinHTTP checks certificates
    // against the Windows certificate stores. The message has to name the store where the CA
    // belongs.
    r.ca_file = peer->ca_file();
    const std::string failure = failure_of(client, r);
    EXPECT_EQ(kind_of(failure), "SSLError");
    EXPECT_NE(failure.find("Root certificate store"), std::string::npos) << failure;
}

}  // namespace
}  // namespace quibex
