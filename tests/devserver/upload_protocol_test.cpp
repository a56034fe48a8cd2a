/*
 * Drives the development server's multiple-file upload endpoint with real curl runs and checks the
 * answer, the files on disk and the server's own records. The fixture supplies a server, a folder
 * for source files and one token; post joins header arguments, form arguments and the address into
 * a single curl command. Accepted uploads are compared byte for byte with what was sent, while
 * refused ones must leave both the received and the incoming folder empty. The malformed requests
 * form a table of small functions run by one parameterized test, and the last tests cover refused
 * tokens and what the server writes down about a request.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "curl_command.h"
#include "devserver.h"
#include "temp_dir.h"
#include "test_data.h"

namespace quibex::test {
namespace {

using nlohmann::json;

// GoogleTest builds a new fixture object for each test, so request numbers start again at 1 and no
// stored file carries over.
class UploadProtocol : public testing::Test {
  protected:
    std::string upload_url() const { return server.base_url() + "/api/upload/multiple"; }

    // The form arguments go in unchanged and in the given order, which becomes the order of the
    // parts in the body. An empty bearer gives a request that the server journals as having no
    // authorization.
    CurlResult post(const std::string& bearer, const std::vector<std::string>& form) {
        auto args = client_headers(bearer);
        args.insert(args.end(), form.begin(), form.end());
        args.push_back(upload_url());
        return run_curl(args);
    }

    // Curl reads the returned path only when it runs, so a test can rewrite the file between two
    // posts.
    std::filesystem::path local_file(const std::string& name, const std::string& content) {
        const auto path = files.path() / name;
        write_file(path, content);
        return path;
    }

    // Nothing of a refused request may remain: neither stored nor half-written.
    void expect_nothing_kept() {
        EXPECT_EQ(server.received(), json::array());
        EXPECT_EQ(files_under(server.data_dir() / "received"), std::vector<std::string>{});
        EXPECT_EQ(files_under(server.data_dir() / "incoming"), std::vector<std::string>{});
    }

    DevServer server;
    TempDir files;
    // Must stay below server: members are built in order of declaration, and this initializer
    // already calls it.
    std::string token = server.create_token();
};

TEST_F(UploadProtocol, StoresWellFormedUploadByteForByteAndAcknowledgesEachFile) {
    // 300 * 1024 + 17 = 307217 bytes, deliberately no round block size, so a short last piece has
    // to arrive as well.
    const auto first = binary_content(300 * 1024 + 17, 1);
    const auto second = binary_content(4096, 2);
    const auto result =
        post(token, upload_form({{"ToVorsel", "Invoice", local_file("a.pdf", first)},
                                 {"ToVorsel/sub1", "ToVorsel", local_file("b.pdf.dx_", second)}}));

    ASSERT_EQ(result.exit_code, 0);
    // Stops before the parse below, which throws on a body that is not JSON; the printed body then
    // shows the cause.
    ASSERT_EQ(result.status, 200) << result.body;
    const auto ack = json::parse(result.body);
    // Indexing a const json array past its end is undefined, so a wrong count has to end the test
    // here.
    ASSERT_EQ(ack.size(), 2u);
    EXPECT_EQ(ack[0]["success"], true);
    EXPECT_EQ(ack[0]["fileName"], "a.pdf");
    EXPECT_EQ(ack[1]["success"], true);
    EXPECT_EQ(ack[1]["fileName"], "b.pdf.dx_");

    // Files lie under received, then the relative folder, then the sent name. The type has no part
    // in the path: a.pdf is sent as "Invoice" and still lands in ToVorsel.
    const auto received_dir = server.data_dir() / "received";
    EXPECT_EQ(read_file(received_dir / "ToVorsel" / "a.pdf"), first);
    EXPECT_EQ(read_file(received_dir / "ToVorsel" / "sub1" / "b.pdf.dx_"), second);

    const auto received = server.received();
    ASSERT_EQ(received.size(), 2u);
    // Compared as an array, so the order counts: folder and type for each index first, then the
    // files. Note the small f in files[n].Type beside the capital F of the other two names.
    const json fields = {"Files[0].RelativeFolderPath",
                         "files[0].Type",
                         "Files[1].RelativeFolderPath",
                         "files[1].Type",
                         "Files[0].File",
                         "Files[1].File"};
    EXPECT_EQ(received[0]["request"], 1);
    EXPECT_EQ(received[0]["relative_folder_path"], "ToVorsel");
    EXPECT_EQ(received[0]["type"], "Invoice");
    EXPECT_EQ(received[0]["file_name"], "a.pdf");
    EXPECT_EQ(received[0]["size"], first.size());
    EXPECT_EQ(received[0]["sha256"], sha256_hex(first));
    EXPECT_EQ(received[0]["fields"], fields);
    EXPECT_EQ(received[1]["relative_folder_path"], "ToVorsel/sub1");
    EXPECT_EQ(received[1]["sha256"], sha256_hex(second));
    // A successful upload must not leave anything in the incoming folder either.
    EXPECT_EQ(files_under(server.data_dir() / "incoming"), std::vector<std::string>{});
}

TEST_F(UploadProtocol, RepeatedNameGetsANumberedNameAndNeverOverwrites) {
    // The two posts share folder and file name and differ just in content, so the content tells
    // which upload ended up under which name.
    const auto path = local_file("report.pdf", "version one");
    ASSERT_EQ(post(token, upload_form({{"ToVorsel", "ToVorsel", path}})).status, 200);
    write_file(path, "version two");
    const auto second = post(token, upload_form({{"ToVorsel", "ToVorsel", path}}));

    ASSERT_EQ(second.status, 200);
    // The acknowledgement repeats the name the client sent. The name really used, "report
    // (1).pdf", appears in the record's stored_path.
    EXPECT_EQ(json::parse(second.body)[0]["fileName"], "report.pdf");
    const auto folder = server.data_dir() / "received" / "ToVorsel";
    EXPECT_EQ(read_file(folder / "report.pdf"), "version one");
    EXPECT_EQ(read_file(folder / "report (1).pdf"), "version two");
    const auto received = server.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1]["request"], 2);
    EXPECT_EQ(received[1]["stored_path"], "ToVorsel/report (1).pdf");
}

// One refused request. form is a plain function pointer, so the lambdas in the table cannot
// capture anything; the file path is passed in because the temporary folder does not exist yet
// when the table is built.
struct Malformed {
    const char* label;
    // Builds the form arguments from a local file path.
    std::vector<std::string> (*form)(const std::string& file);
    // Looked for anywhere in the answer's message, so a case names just the part that tells its
    // refusal from the others.
    const char* message_part;
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const Malformed& value, std::ostream* out) {
    *out << value.label;
}

class UploadProtocolRefuses : public UploadProtocol,
                              public testing::WithParamInterface<Malformed> {};

TEST_P(UploadProtocolRefuses, MalformedRequestWith400AndKeepsNothing) {
    // A file with real content, because some cases are refused after a file part has been sent,
    // and that part must then disappear again.
    const auto path = local_file("a.pdf", binary_content(64 * 1024, 3));
    const auto result = post(token, GetParam().form(path.string()));

    EXPECT_EQ(result.status, 400) << result.body;
    // With false as third argument a body that is no JSON gives a discarded value instead of an
    // exception. It is not an object, so the next line fails and prints the body.
    const auto answer = json::parse(result.body, nullptr, false);
    ASSERT_TRUE(answer.is_object()) << result.body;
    EXPECT_NE(answer.value("message", "").find(GetParam().message_part), std::string::npos)
        << answer.dump();
    expect_nothing_kept();
}

// --form-string sends the value literally, whereas -F would give a meaning to a leading @ or < and
// to ";type=".
std::vector<std::string> text(const std::string& name, const std::string& value) {
    return {"--form-string", name + "=" + value};
}
// The @ makes curl send the file's content, and filename= replaces the local name. That lets a
// case send a name such as ".." that no local file could have.
std::vector<std::string> part(const std::string& name, const std::string& file,
                              const std::string& file_name = "a.pdf") {
    return {"-F", name + "=@" + file + ";filename=" + file_name};
}
// Keeps the pieces in the order given, on which the cases about misplaced parts depend.
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> pieces) {
    std::vector<std::string> all;
    for (const auto& piece : pieces)
        all.insert(all.end(), piece.begin(), piece.end());
    return all;
}

// The labels become part of the test names, so they must be unique and hold just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, UploadProtocolRefuses,
    testing::Values(
        Malformed{"type_before_folder",
                  [](const std::string& f) {
                      // The names are right but the first two parts are swapped; the message must
                      // name both the part that came and the one expected there.
                      return join({text("files[0].Type", "ToVorsel"),
                                   text("Files[0].RelativeFolderPath", "ToVorsel"),
                                   part("Files[0].File", f)});
                  },
                  "'files[0].Type' arrived where 'Files[0].RelativeFolderPath'"},
        Malformed{"file_first",
                  [](const std::string& f) {
                      return join({part("Files[0].File", f),
                                   text("Files[0].RelativeFolderPath", "ToVorsel"),
                                   text("files[0].Type", "ToVorsel")});
                  },
                  "'Files[0].File' arrived where"},
        Malformed{"capital_type_field",
                  [](const std::string& f) {
                      // The order is right; the capital F in the type field is the single mistake.
                      return join({text("Files[0].RelativeFolderPath", "ToVorsel"),
                                   text("Files[0].Type", "ToVorsel"), part("Files[0].File", f)});
                  },
                  "must be named 'files[0].Type'"},
        Malformed{"second_file_missing",
                  [](const std::string& f) {
                      // Index 0 is complete, index 1 has its folder and type but no file. The gap
                      // shows only at the end of the request, when the first file has already
                      // arrived.
                      return join({text("Files[0].RelativeFolderPath", "ToVorsel"),
                                   text("files[0].Type", "ToVorsel"),
                                   text("Files[1].RelativeFolderPath", "ToVorsel"),
                                   text("files[1].Type", "ToVorsel"), part("Files[0].File", f)});
                  },
                  "'Files[1].File' is missing"},
        Malformed{"index_gap",
                  [](const std::string& f) {
                      // A consistent set of fields, but numbered from 1, while the server expects
                      // the count to begin at 0.
                      return join({text("Files[1].RelativeFolderPath", "ToVorsel"),
                                   text("files[1].Type", "ToVorsel"), part("Files[1].File", f)});
                  },
                  "'Files[1].RelativeFolderPath' arrived where"},
        Malformed{"file_as_text",
                  [](const std::string&) {
                      // The field name is correct, but --form-string sends no file name with it,
                      // so the part is plain text.
                      return join({text("Files[0].RelativeFolderPath", "ToVorsel"),
                                   text("files[0].Type", "ToVorsel"),
                                   text("Files[0].File", "content")});
                  },
                  "has no file name"},
        Malformed{"parent_folder",
                  [](const std::string& f) {
                      // The first ".." leads back to the received folder and the second one out of
                      // it, to a sibling named outside.
                      return join({text("Files[0].RelativeFolderPath", "ToVorsel/../../outside"),
                                   text("files[0].Type", "ToVorsel"), part("Files[0].File", f)});
                  },
                  "'..' is not allowed"},
        Malformed{"absolute_folder",
                  [](const std::string& f) {
                      // Joining an absolute path with std::filesystem drops the left side, so the
                      // received folder would play no part in the result.
                      return join({text("Files[0].RelativeFolderPath", "/tmp/outside"),
                                   text("files[0].Type", "ToVorsel"), part("Files[0].File", f)});
                  },
                  "absolute path"},
        Malformed{"backslash_folder",
                  [](const std::string& f) {
                      // The literal holds one backslash: an ordinary character in a Linux file
                      // name, but a folder separator on Windows.
                      return join({text("Files[0].RelativeFolderPath", "ToVorsel\\sub"),
                                   text("files[0].Type", "ToVorsel"), part("Files[0].File", f)});
                  },
                  "backslash"},
        Malformed{"parent_file_name",
                  [](const std::string& f) {
                      return join({text("Files[0].RelativeFolderPath", "ToVorsel"),
                                   text("files[0].Type", "ToVorsel"),
                                   part("Files[0].File", f, "..")});
                  },
                  "'..' is not allowed"},
        // Stored names are answered in JSON: a name that is no UTF-8 is refused before storing.
        Malformed{"file_name_not_utf8",
                  [](const std::string& f) {
                      // E9 opens a three-byte sequence in UTF-8, but a dot follows instead of a
                      // continuation byte.
                      return join({text("Files[0].RelativeFolderPath", "ToVorsel"),
                                   text("files[0].Type", "ToVorsel"),
                                   part("Files[0].File", f, "caf\xe9.pdf")});
                  },
                  "not valid UTF-8"},
        Malformed{"folder_not_utf8",
                  [](const std::string& f) {
                      // C0 AF is an overlong form of "/" (0x2F), which UTF-8 forbids; a lenient
                      // decoder would read one more separator here.
                      return join({text("Files[0].RelativeFolderPath", "ToVorsel/\xc0\xaf"),
                                   text("files[0].Type", "ToVorsel"), part("Files[0].File", f)});
                  },
                  "not valid UTF-8"},
        Malformed{"type_not_utf8",
                  [](const std::string& f) {
                      // The byte FF never occurs in UTF-8. The type is not part of the path, but
                      // it is recorded as JSON like the names.
                      return join({text("Files[0].RelativeFolderPath", "ToVorsel"),
                                   text("files[0].Type", "To\xffVorsel"),
                                   part("Files[0].File", f)});
                  },
                  "not valid UTF-8"},
        Malformed{"not_multipart",
                  [](const std::string&) {
                      // Refused for its content type, so no part is ever looked at and the file
                      // path is not needed.
                      return std::vector<std::string>{"-H", "Content-Type: application/json",
                                                      "--data", "{}"};
                  },
                  "multipart/form-data"}),
    [](const testing::TestParamInfo<Malformed>& param) { return param.param.label; });

TEST_F(UploadProtocol, RefusesMissingOrUnknownTokenWith401) {
    const auto path = local_file("a.pdf", "content");
    const auto form = upload_form({{"ToVorsel", "ToVorsel", path}});
    struct Case {
        std::vector<std::string> headers;
        const char* message;
    };
    // The third case carries a valid token under the Basic scheme, so it is the scheme that gets
    // refused, with the same message as no token.
    const Case cases[] = {
        {client_headers(""), "Missing bearer token"},
        {client_headers("not-a-known-token"), "Invalid or expired token"},
        {{"-H", "Authorization: Basic " + token}, "Missing bearer token"},
    };
    for (const auto& c : cases) {
        // Built by hand instead of through post, which can send nothing but the headers
        // client_headers makes from a bearer.
        auto args = c.headers;
        args.insert(args.end(), form.begin(), form.end());
        args.push_back(upload_url());
        const auto result = run_curl(args);
        EXPECT_EQ(result.status, 401) << result.body;
        EXPECT_EQ(json::parse(result.body, nullptr, false).value("message", ""), c.message);
    }
    expect_nothing_kept();
}

TEST_F(UploadProtocol, JournalsRequestsWithoutEverKeepingTheToken) {
    const auto path = local_file("a.pdf", "content");
    ASSERT_EQ(post(token, upload_form({{"ToVorsel", "ToVorsel", path}})).status, 200);
    ASSERT_EQ(post("", upload_form({{"ToVorsel", "ToVorsel", path}})).status, 401);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["n"], 1);
    EXPECT_EQ(requests[0]["method"], "POST");
    // The journal keeps the full path, including the prefix that belongs to the server's base
    // address.
    EXPECT_EQ(requests[0]["path"], "/uploadservicetest/api/upload/multiple");
    EXPECT_EQ(requests[0]["status"], 200);
    // Journaled as a plain yes or no, so the entry tells that a token came without holding it.
    EXPECT_EQ(requests[0]["authorization"], true);
    EXPECT_EQ(requests[0]["device_id"], "0123abcd");
    EXPECT_EQ(requests[0]["app"], "Vorsel Quibex");
    EXPECT_EQ(requests[1]["status"], 401);
    EXPECT_EQ(requests[1]["authorization"], false);
    // Searches the journal as one text, so the token would be found in any field, also one added
    // later.
    EXPECT_EQ(requests.dump().find(token), std::string::npos);
    EXPECT_EQ(server.log().find(token), std::string::npos);
    // Shows that the log was really written; the search for the token would also succeed on an
    // empty log.
    EXPECT_NE(server.log().find("POST /uploadservicetest/api/upload/multiple -> 200"),
              std::string::npos);
}

}  // namespace
}  // namespace quibex::test
