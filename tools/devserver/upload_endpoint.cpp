/*
 * Handles a streamed multipart upload from authorization to the JSON acknowledgement. UploadReader
 * first takes in the whole body, putting file contents into temporary files; only when it reports
 * no problem does store move each file into the received folder and record it. ScriptPlay can end
 * a request before the work starts, and its before_answer precedes each reply made after that
 * point.
 */
#include "bearer_auth.h"
#include "endpoints.h"
#include "file_placement.h"
#include "router.h"
#include "script_play.h"
#include "service.h"
#include "upload_reader.h"

namespace quibex::devserver {

namespace {

// Stores one accepted file and returns its acknowledgement item.
nlohmann::json store(Service& service, UploadedFile& file, int request,
                     const std::vector<std::string>& fields) {
    // A rejection concerns this file alone: the other files of the request are still stored, and
    // the answer as a whole is still 200.
    if (auto rule = service.rejections.match(file.file_name)) {
        nlohmann::json item{{"success", false}, {"fileName", file.file_name}};
        if (rule->error)
            item["error"] = *rule->error;
        return item;  // the temporary file goes with `file`
    }
    const auto received = service.received_dir();
    // The returned path is the one recorded and acknowledged, since the file may not end up under
    // the name that was sent.
    const auto stored = place_without_overwrite(
        file.content->path(), received / file.relative_folder_path, file.file_name);
    file.content->release();
    // For a file at <received>/a/b.txt this gives "a/b.txt", with forward slashes on every
    // platform.
    const auto stored_path = stored.lexically_relative(received).generic_string();
    service.received.add({
        .request = request,
        .relative_folder_path = file.relative_folder_path,
        .type = file.type,
        .file_name = file.file_name,
        .stored_path = stored_path,
        .size = file.content->size(),
        .sha256 = file.content->sha256(),
        .fields = fields,
    });
    return {{"success", true}, {"fileName", file.file_name}, {"storedAs", stored_path}};
}

void upload(Service& service, Exchange& ex) {
    // Taken once per request, so all files of one upload are recorded under the same number.
    const int request = service.received.next_request_number();
    ScriptPlay script(service.scripts.next(Endpoint::upload), service.stop);
    if (script.before_work(ex))
        return;

    if (!authorize(service.tokens, ex.req, ex.res)) {
        drain_body(ex);
        script.before_answer();
        return;
    }
    if (!ex.req.is_multipart_form_data()) {
        drain_body(ex);
        script.before_answer();
        reply_message(ex.res, 400, "expected a multipart/form-data body");
        return;
    }

    UploadReader reader(service.incoming_dir());
    // Both callbacks return true even after a problem, so a refused upload is still read to its
    // end. A false result therefore comes from the stream or the multipart parsing, not from a
    // refusal.
    const bool complete = (*ex.reader)(
        [&](const httplib::MultipartFormData& part) { return reader.on_part(part); },
        [&](const char* data, std::size_t size) { return reader.on_data(data, size); });
    reader.finish(complete);
    if (!reader.problem().empty()) {
        script.before_answer();
        reply_message(ex.res, reader.problem_status(), reader.problem());
        return;
    }

    auto acknowledgement = nlohmann::json::array();
    // Moves the files out of the reader, so this must follow the problem check. The field names
    // stay behind and remain usable in the loop.
    auto files = reader.take_files();
    for (auto& file : files) {
        acknowledgement.push_back(store(service, file, request, reader.field_names()));
    }
    // Files are stored before the delay: a client that gives up while waiting has still
    // delivered them, the way a lost acknowledgement looks in real life.
    script.before_answer();
    reply_json(ex.res, 200, acknowledgement);
}

}  // namespace

// The handler keeps a reference to the service, which must outlive the router's use of it.
void add_upload_endpoint(Router& router, Service& service) {
    router.post_streamed(router.api("/api/upload/multiple"),
                         [&service](Exchange& ex) { upload(service, ex); });
}

}  // namespace quibex::devserver
