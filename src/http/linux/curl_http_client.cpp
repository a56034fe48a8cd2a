#include "http/linux/curl_http_client.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>

#include "common/sha256.h"
#include "common/strings.h"

namespace quibex::http {

namespace {

void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// A file part that curl pulls from while it sends: every byte read goes through the hash too,
// so the digest names exactly what went out without a second read of the file.
struct FileSource {
    int fd = -1;
    std::uint64_t size = 0;
    std::uint64_t hashed = 0;
    bool hash_broken = false;
    std::unique_ptr<Sha256> hash = std::make_unique<Sha256>();

    FileSource() = default;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    ~FileSource() {
        if (fd >= 0)
            ::close(fd);
    }
    std::string digest() {
        return !hash_broken && hashed == size ? hash->hex_digest() : std::string();
    }
};

std::size_t read_file_part(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* source = static_cast<FileSource*>(user);
    for (;;) {
        const ssize_t got = ::read(source->fd, buffer, size * count);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return CURL_READFUNC_ABORT;
        const auto bytes = static_cast<std::size_t>(got);
        source->hash->update(buffer, bytes);
        source->hashed += bytes;
        return bytes;
    }
}

// curl rewinds a part to send the body again (a redirect that keeps it, a retried reused
// connection); the hash starts over with it.
int seek_file_part(void* user, curl_off_t offset, int origin) {
    auto* source = static_cast<FileSource*>(user);
    if (::lseek(source->fd, static_cast<off_t>(offset), origin) < 0)
        return CURL_SEEKFUNC_FAIL;
    if (origin == SEEK_SET && offset == 0) {
        source->hash = std::make_unique<Sha256>();
        source->hashed = 0;
        source->hash_broken = false;
    } else {
        source->hash_broken = true;
    }
    return CURL_SEEKFUNC_OK;
}

struct Transfer {
    const Request* request = nullptr;
    CURL* curl = nullptr;
    Response response;
    bool aborted = false;
    // The read time-out: the longest quiet spell once connected, in either direction.
    std::chrono::steady_clock::time_point last_activity = std::chrono::steady_clock::now();
    curl_off_t seen_down = 0;
    curl_off_t seen_up = 0;
    bool read_timed_out = false;
};

// curl's own low-speed limit averages the rate over several seconds, so after a fast start a
// stalled transfer ran on for about five seconds beyond the time-out; this callback ends it
// one progress tick (at most a second) after the quiet spell is over.
int on_progress(void* user, curl_off_t, curl_off_t down, curl_off_t up_total, curl_off_t up) {
    auto* transfer = static_cast<Transfer*>(user);
    const auto now = std::chrono::steady_clock::now();
    // Reported on every tick, not only when bytes move: a listener that throttles gets the
    // last state again while the answer is awaited.
    if (up_total > 0 && transfer->request->on_upload_progress) {
        transfer->request->on_upload_progress(static_cast<std::uint64_t>(up),
                                              static_cast<std::uint64_t>(up_total));
    }
    if (down != transfer->seen_down || up != transfer->seen_up) {
        transfer->seen_down = down;
        transfer->seen_up = up;
        transfer->last_activity = now;
        return 0;
    }
    // Until the connection is known to stand, the connect time-out is due first: this limit
    // must never cut a slow connect short (a reused connection may report no connect time).
    auto limit = std::chrono::steady_clock::duration(transfer->request->read_timeout);
    curl_off_t connected_us = 0;
    curl_easy_getinfo(transfer->curl, CURLINFO_CONNECT_TIME_T, &connected_us);
    if (connected_us == 0)
        limit += transfer->request->connect_timeout;
    if (now - transfer->last_activity >= limit) {
        transfer->read_timed_out = true;
        return 1;
    }
    return 0;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    transfer->last_activity = std::chrono::steady_clock::now();
    const std::size_t bytes = size * count;
    std::string line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (starts_with(line, "HTTP/")) {
        // A new response begins (after a redirect or an interim 100): forget the earlier one.
        transfer->response.headers.clear();
    } else if (auto colon = line.find(':'); colon != std::string::npos) {
        transfer->response.headers.emplace_back(to_lower(trim(line.substr(0, colon))),
                                                trim(line.substr(colon + 1)));
    }
    return bytes;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (transfer->request->on_body_chunk) {
        long status = 0;
        (void)status;
        if (!transfer->request->on_body_chunk(data, bytes)) {
            transfer->aborted = true;
            return 0;
        }
        return bytes;
    }
    transfer->response.body.append(data, bytes);
    return bytes;
}

std::string encode_form(CURL* curl,
                        const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty())
            body += '&';
        char* n = curl_easy_escape(curl, name.c_str(), static_cast<int>(name.size()));
        char* v = curl_easy_escape(curl, value.c_str(), static_cast<int>(value.size()));
        body += std::string(n) + "=" + v;
        curl_free(n);
        curl_free(v);
    }
    return body;
}

std::string build_url(const Request& request) {
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (curl_url_set(url.get(), CURLUPART_URL, request.url.c_str(), 0) != CURLUE_OK) {
        throw TransportError("InvalidURL", "Invalid URL '" + request.url + "'");
    }
    for (const auto& [name, value] : request.query) {
        std::string pair = name + "=" + value;
        curl_url_set(url.get(), CURLUPART_QUERY, pair.c_str(), CURLU_APPENDQUERY | CURLU_URLENCODE);
    }
    char* text = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) {
        throw TransportError("InvalidURL", "Invalid URL '" + request.url + "'");
    }
    std::string out(text);
    curl_free(text);
    return out;
}

std::string kind_for(CURLcode code, CURL* curl) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT: {
            long connect_done = 0;
            curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connect_done);
            return connect_done > 0 ? "ReadTimeout" : "ConnectTimeout";
        }
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return "InvalidURL";
        case CURLE_TOO_MANY_REDIRECTS:
            return "TooManyRedirects";
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return "SSLError";
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return "ConnectionError";
        case CURLE_WRITE_ERROR:
        case CURLE_ABORTED_BY_CALLBACK:
            return "Aborted";
        default:
            return "RequestException";
    }
}

}  // namespace

CurlHttpClient::CurlHttpClient(ClientOptions options) : options_(std::move(options)) {
    global_init();
}

CurlHttpClient::~CurlHttpClient() {
    if (handle_ != nullptr)
        curl_easy_cleanup(static_cast<CURL*>(handle_));
}

Response CurlHttpClient::send(const Request& request) {
    std::unique_lock lock(mutex_, std::defer_lock);
    std::unique_ptr<CURL, EasyDeleter> fresh;
    CURL* curl = nullptr;
    if (options_.keep_alive) {
        lock.lock();
        if (handle_ == nullptr)
            handle_ = curl_easy_init();
        curl = static_cast<CURL*>(handle_);
        curl_easy_reset(curl);  // keeps the connection cache
    } else {
        fresh.reset(curl_easy_init());
        curl = fresh.get();
    }
    if (curl == nullptr)
        throw TransportError("RequestException", "cannot create a transfer");

    const std::string url = build_url(request);
    Transfer transfer;
    transfer.request = &request;
    transfer.curl = curl;
    char error_buffer[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(request.connect_timeout.count()));
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    if (request.total_timeout) {
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS,
                         static_cast<long>(request.total_timeout->count()));
    }
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, request.verify ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, request.verify ? 2L : 0L);
    if (request.ca_file)
        curl_easy_setopt(curl, CURLOPT_CAINFO, request.ca_file->c_str());
    const bool follow = request.follow_redirects && request.method != "HEAD";
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 30L);
    // No Accept-Encoding: the service's answers are small, and compressing each one costs the
    // service more time than the bytes save on the wire (brotli at its default level, which
    // "every encoding this libcurl knows" invited, took milliseconds per answer).
    if (!options_.keep_alive)
        curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    if (!options_.user_agent.empty())
        curl_easy_setopt(curl, CURLOPT_USERAGENT, options_.user_agent.c_str());

    std::unique_ptr<curl_slist, SlistDeleter> headers;
    auto add_header = [&](const std::string& line) {
        headers.reset(curl_slist_append(headers.release(), line.c_str()));
    };
    // Never wait for "100 Continue": servers that do not send it would cost a second per upload.
    add_header("Expect:");
    for (const auto& [name, value] : request.headers)
        add_header(name + ": " + value);

    std::string body;
    std::vector<std::unique_ptr<FileSource>> sources;
    std::unique_ptr<curl_mime, MimeDeleter> mime;
    if (!request.files.empty()) {
        mime.reset(curl_mime_init(curl));
        for (const auto& [name, value] : request.form) {
            curl_mimepart* part = curl_mime_addpart(mime.get());
            curl_mime_name(part, name.c_str());
            curl_mime_data(part, value.c_str(), value.size());
        }
        for (const auto& file : request.files) {
            curl_mimepart* part = curl_mime_addpart(mime.get());
            curl_mime_name(part, file.field.c_str());
            auto source = std::make_unique<FileSource>();
            source->fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat info {};
            if (source->fd < 0 || ::fstat(source->fd, &info) != 0 || !S_ISREG(info.st_mode)) {
                throw TransportError("RequestException", "cannot read " + file.path.string());
            }
            source->size = static_cast<std::uint64_t>(info.st_size);
            curl_mime_data_cb(part, static_cast<curl_off_t>(source->size), read_file_part,
                              seek_file_part, nullptr, source.get());
            sources.push_back(std::move(source));
            curl_mime_filename(part, file.filename.c_str());
            curl_mime_type(part, file.content_type.c_str());
        }
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime.get());
        // Each turn of the sending loop costs a read, a poll and a send; at libcurl's default
        // of 64 KiB a 20 MiB batch takes about 320 of them, and every system call is dear in a
        // virtual machine. 256 KiB still fits the core's cache between the read, the hash and
        // the send (measured: 3 to 5 % less wall time for 400 MiB, at 512 KiB no better).
        curl_easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, 256L * 1024L);
    } else if (request.json) {
        body = request.json->dump();
        add_header("Content-Type: application/json");
    } else if (!request.form.empty()) {
        body = encode_form(curl, request.form);
        add_header("Content-Type: application/x-www-form-urlencoded");
    }
    if (request.files.empty() &&
        (request.json || !request.form.empty() || request.method == "POST" ||
         request.method == "PUT" || request.method == "PATCH")) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    }
    if (request.method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (request.method != "GET" && request.method != "POST") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    } else if (request.method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        if (!body.empty())
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "GET");
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());

    const CURLcode code = curl_easy_perform(curl);
    // The header list and the mime body must outlive the transfer; detach them from a kept handle.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, nullptr);
    if (code != CURLE_OK) {
        std::string message = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code);
        if (transfer.aborted)
            throw TransportError("Aborted", "transfer aborted by the receiver");
        if (transfer.read_timed_out) {
            throw TransportError(
                "ReadTimeout",
                "no data for " + std::to_string(request.read_timeout.count()) + " ms");
        }
        throw TransportError(kind_for(code, curl), message);
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    transfer.response.status = static_cast<int>(status);
    for (const auto& source : sources)
        transfer.response.file_sha256.push_back(source->digest());
    return std::move(transfer.response);
}

}  // namespace quibex::http
