/*
 * Drives a dev server with curl and httplib to check that faults queued through server.script()
 * replace its normal answers, one entry per request, after which it behaves normally again. Each
 * test gets its own server, file folder and token from the fixture. It queues entries or reject
 * rules first, then sends requests, then compares what the client saw with the server's own
 * record: received(), requests() and the files below its data folder. The parameterised half runs
 * the same two checks, a scripted answer and a dropped connection, on endpoints other than upload.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <chrono>

#include "curl_command.h"
#include "devserver.h"
#include "temp_dir.h"
#include "test_data.h"

namespace quibex::test {
namespace {

using nlohmann::json;

class FaultScript : public testing::Test {
  protected:
    // The order is token headers, extra curl options, form fields and the URL last. Through
    // `extra` a test can add an option such as --max-time to a single request.
    CurlResult upload(const std::vector<FormFile>& form, std::vector<std::string> extra = {}) {
        auto args = client_headers(token);
        args.insert(args.end(), extra.begin(), extra.end());
        const auto fields = upload_form(form);
        args.insert(args.end(), fields.begin(), fields.end());
        args.push_back(server.base_url() + "/api/upload/multiple");
        return run_curl(args);
    }

    // The seed is fixed at 7, so repeated calls with the same name and size send identical bytes.
    CurlResult upload_one(const std::string& name, std::size_t size,
                          std::vector<std::string> extra = {}) {
        const auto path = files.path() / name;
        write_file(path, binary_content(size, 7));
        return upload({{"ToVorsel", "ToVorsel", path}}, std::move(extra));
    }

    // Looks at the disk instead of asking the server, so a file left behind by a refused upload
    // would show up here.
    std::vector<std::string> stored() const { return files_under(server.data_dir() / "received"); }

    // Members are built in declaration order: the server must stand before the token, whose
    // initialiser asks it for one.
    DevServer server;
    TempDir files;
    std::string token = server.create_token();
};

TEST_F(FaultScript, StatusSequenceIsAnsweredInOrderThenTheUploadIsReal) {
    // The outer braces list the queue and each inner {{key, value}} becomes one JSON object, so
    // this queues three entries.
    server.script("upload", json::array({{{"status", 503}}, {{"status", 503}}, {{"status", 200}}}));

    EXPECT_EQ(upload_one("a.pdf", 2048).status, 503);
    EXPECT_EQ(stored(), std::vector<std::string>{});
    EXPECT_EQ(upload_one("a.pdf", 2048).status, 503);
    const auto third = upload_one("a.pdf", 2048);
    EXPECT_EQ(third.status, 200);
    EXPECT_EQ(json::parse(third.body)[0]["success"], true);

    EXPECT_EQ(stored(), std::vector<std::string>{"ToVorsel/a.pdf"});
    const auto received = server.received();
    // Stop here on a wrong count: the next line indexes a const array, where nlohmann::json does
    // not check the bounds.
    ASSERT_EQ(received.size(), 1u);
    // Request numbers start at 1 and count the scripted refusals too, so the one stored upload is
    // number 3.
    EXPECT_EQ(received[0]["request"], 3);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0]["status"], 503);
    EXPECT_EQ(requests[1]["status"], 503);
    EXPECT_EQ(requests[2]["status"], 200);
    // Exhausted: normal behaviour again.
    EXPECT_EQ(upload_one("b.pdf", 10).status, 200);
}

TEST_F(FaultScript, ScriptedBodyReplacesTheAcknowledgementAndStoresNothing) {
    server.script("upload",
                  json::array({{{"body", "[]"}}, {{"body", "not json"}, {"status", 200}}}));

    // An entry with only a body is answered with status 200, yet the 4096 bytes sent are not kept.
    // A 200 alone does not tell a client that its file arrived.
    const auto short_ack = upload_one("a.pdf", 4096);
    EXPECT_EQ(short_ack.status, 200);
    EXPECT_EQ(short_ack.body, "[]");
    const auto garbage = upload_one("a.pdf", 4096);
    EXPECT_EQ(garbage.status, 200);
    EXPECT_EQ(garbage.body, "not json");
    EXPECT_EQ(stored(), std::vector<std::string>{});
    EXPECT_EQ(server.received(), json::array());
}

TEST_F(FaultScript, RejectRulesRefuseMatchingFilesInsideAGoodUpload) {
    server.reject("*.tmp", "Infected file");
    server.reject("x?.pdf");
    std::vector<FormFile> form;
    // Each file holds its own name as content. b.tmp matches "*.tmp", and x1.pdf matches "x?.pdf"
    // with the 1 taken by the question mark; a.pdf matches neither.
    for (const auto* name : {"a.pdf", "b.tmp", "x1.pdf"}) {
        write_file(files.path() / name, name);
        form.push_back({"ToVorsel", "ToVorsel", files.path() / name});
    }

    const auto result = upload(form);

    ASSERT_EQ(result.status, 200) << result.body;
    const auto ack = json::parse(result.body);
    // The acknowledgement has one entry per file in form order, refused or not, while the upload
    // as a whole stays 200.
    ASSERT_EQ(ack.size(), 3u);
    EXPECT_EQ(ack[0]["success"], true);
    EXPECT_EQ(ack[1]["success"], false);
    EXPECT_EQ(ack[1]["error"], "Infected file");
    EXPECT_EQ(ack[2]["success"], false);
    // The second rule was given no message, so its entry has no "error" key at all.
    EXPECT_FALSE(ack[2].contains("error"));
    EXPECT_EQ(stored(), std::vector<std::string>{"ToVorsel/a.pdf"});
    EXPECT_EQ(server.received().size(), 1u);
}

TEST_F(FaultScript, DelayOnlyEntryWaitsThenBehavesNormally) {
    server.script("upload", json::array({{{"delay_ms", 300}}}));

    // A steady clock does not jump when the system time is set. The interval also covers writing
    // the file and running curl, so only a lower bound can be checked.
    const auto started = std::chrono::steady_clock::now();
    const auto result = upload_one("a.pdf", 1024);
    const auto elapsed = std::chrono::steady_clock::now() - started;

    EXPECT_EQ(result.status, 200);
    EXPECT_GE(elapsed, std::chrono::milliseconds(300));
    EXPECT_EQ(stored(), std::vector<std::string>{"ToVorsel/a.pdf"});
}

TEST_F(FaultScript, ResetAfterBytesDropsTheConnectionWithoutAnswer) {
    server.script("upload", json::array({{{"reset_after_bytes", 1000}}}));

    // 2 MiB is far more than the 1000 bytes after which the connection drops, so the cut falls
    // inside the body.
    const auto dropped = upload_one("a.pdf", 2 * 1024 * 1024);

    EXPECT_NE(dropped.exit_code, 0);
    // No final answer; a large body may have drawn an interim "100 Continue" first.
    EXPECT_LT(dropped.status, 200);
    EXPECT_EQ(stored(), std::vector<std::string>{});
    // A request that got no answer is still logged, with 0 in place of a status.
    EXPECT_EQ(server.requests()[0]["status"], 0);
    EXPECT_EQ(upload_one("b.pdf", 1024).status, 200);
}

TEST_F(FaultScript, StallOutlastsTheClientTimeoutWhileOtherRequestsAreServed) {
    server.script("upload", json::array({{{"stall_ms", 30000}}}));

    // The client gives up after half a second, so the next upload is sent well inside the 30
    // second stall.
    const auto stalled = upload_one("a.pdf", 1024, {"--max-time", "0.5"});
    EXPECT_EQ(stalled.exit_code, 28);  // curl's time-out
    EXPECT_EQ(stalled.status, 0);

    EXPECT_EQ(upload_one("b.pdf", 1024).status, 200);
    // A stall must not hold up shutdown.
    EXPECT_EQ(server.stop(), 0);
}

struct EndpointCall {
    // Used both as the name given to server.script() and as the test name, so it must be unique
    // and hold only letters, digits or underscores, as GoogleTest demands.
    const char* endpoint;
    const char* method;
    const char* path;  // below the root; "{base}" stands for the base path
    int normal_status;
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const EndpointCall& value, std::ostream* out) {
    *out << value.endpoint;
}

class FaultScriptEndpoint : public FaultScript, public testing::WithParamInterface<EndpointCall> {
  protected:
    // Sends the case's request with the token; any method but POST goes out as GET. The
    // placeholder is six characters long: with a base path of /x, "{base}/api/auth/validate"
    // becomes "/x/api/auth/validate". The /software paths have no placeholder and stay unchanged.
    httplib::Result call() {
        auto path = std::string(GetParam().path);
        if (auto at = path.find("{base}"); at != std::string::npos) {
            path.replace(at, 6, server.base_path());
        }
        auto cli = server.client();
        const httplib::Headers headers{{"Authorization", "Bearer " + token}};
        if (std::string(GetParam().method) == "POST") {
            return cli->Post(path.c_str(), headers, R"({"Email": "a@example.com"})",
                             "application/json");
        }
        return cli->Get(path.c_str(), headers);
    }
};

TEST_P(FaultScriptEndpoint, ScriptedAnswerThenNormalBehaviour) {
    server.script(GetParam().endpoint, json::array({{{"status", 503}, {"body", "busy"}}}));
    const auto scripted = call();
    ASSERT_TRUE(scripted);
    EXPECT_EQ(scripted->status, 503);
    EXPECT_EQ(scripted->body, "busy");

    // The single queued entry is used up, so the same request now gets the endpoint's own answer.
    const auto normal = call();
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal->status, GetParam().normal_status) << normal->body;
}

TEST_P(FaultScriptEndpoint, ResetGivesTheClientATransportError) {
    server.script(GetParam().endpoint, json::array({{{"reset_after_bytes", 0}}}));
    const auto result = call();
    // An httplib Result is false only when no response arrived, so a 404 still counts as true.
    // That lets the second call pass for endpoints whose normal answer is 404.
    EXPECT_FALSE(result);
    EXPECT_TRUE(call());
}

INSTANTIATE_TEST_SUITE_P(
    Endpoints, FaultScriptEndpoint,
    testing::Values(EndpointCall{"validate", "GET", "{base}/api/auth/validate", 200},
                    EndpointCall{"profiles", "GET", "{base}/api/configuration/profiles", 200},
                    EndpointCall{"initiate", "POST", "{base}/api/auth/initiate", 200},
                    EndpointCall{"token", "GET", "{base}/api/auth/token?guid=unknown", 404},
                    EndpointCall{"deactivate", "POST", "{base}/api/sessions/deactivate", 204},
                    EndpointCall{"manifest", "GET", "/software/Latest_Versions.txt", 404},
                    EndpointCall{"installer", "GET", "/software/Setup.exe", 404}),
    [](const testing::TestParamInfo<EndpointCall>& param) { return param.param.endpoint; });

TEST_F(FaultScript, InvalidScriptsAreRefusedWith400) {
    // One fault each: an unknown endpoint name, no "responses", a status of 42, the unknown key
    // "delay" in place of "delay_ms", a negative time, and an entry that is a string instead of an
    // object.
    const json bodies[] = {
        {{"endpoint", "uploads"}, {"responses", json::array()}},
        {{"endpoint", "upload"}},
        {{"endpoint", "upload"}, {"responses", json::array({{{"status", 42}}})}},
        {{"endpoint", "upload"}, {"responses", json::array({{{"delay", 10}}})}},
        {{"endpoint", "upload"}, {"responses", json::array({{{"stall_ms", -1}}})}},
        {{"endpoint", "upload"}, {"responses", json::array({"503"})}},
    };
    auto cli = server.client();
    for (const auto& body : bodies) {
        const auto result = cli->Post("/__control/script", body.dump(), "application/json");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400) << body.dump();
        EXPECT_TRUE(json::parse(result->body).contains("message"));
    }
    // Nothing of a refused script was queued.
    EXPECT_EQ(upload_one("a.pdf", 10).status, 200);
}

TEST_F(FaultScript, ResetClearsTestStateButKeepsTokensUnlessAsked) {
    server.script("upload", json::array({{{"status", 500}}}));
    server.reject("*", "no");
    // Uses up the scripted 500, which leaves the reject rule and the request log for the reset to
    // clear.
    ASSERT_EQ(upload_one("a.pdf", 10).status, 500);

    server.reset();
    EXPECT_EQ(server.requests(), json::array());
    const auto result = upload_one("a.pdf", 10);
    EXPECT_EQ(result.status, 200);
    // Had the "*" rule survived the reset, this file would have been refused with success false.
    EXPECT_EQ(json::parse(result.body)[0]["success"], true);
    // Numbering starts over at 1, although an upload was made before the reset.
    EXPECT_EQ(server.received()[0]["request"], 1);

    server.reset(true);
    EXPECT_EQ(upload_one("b.pdf", 10).status, 401);
}

}  // namespace
}  // namespace quibex::test
