#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "connection_reset.h"
#include "endpoints.h"
#include "router.h"
#include "script_play.h"
#include "service.h"

namespace quibex::devserver {

namespace {

constexpr std::size_t chunk_bytes = 64 * 1024;
constexpr const char* manifest_name = "Latest_Versions.txt";

// Only plain names of files directly in the release folder; the library has already decoded
// %2F and friends, so "..%2Fsecret" arrives here as "../secret".
bool is_plain_name(const std::string& name) {
    return !name.empty() && name.front() != '.' && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

struct Source {
    virtual ~Source() = default;
    virtual std::size_t size() const = 0;
    // Reads up to `length` bytes at `offset` into `buffer`; returns the count, 0 on failure.
    virtual std::size_t read(std::size_t offset, char* buffer, std::size_t length) = 0;
};

struct FileSource : Source {
    explicit FileSource(int descriptor, std::size_t bytes) : fd(descriptor), total(bytes) {}
    ~FileSource() override { ::close(fd); }
    std::size_t size() const override { return total; }
    std::size_t read(std::size_t offset, char* buffer, std::size_t length) override {
        const auto n = ::pread(fd, buffer, length, static_cast<off_t>(offset));
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    int fd;
    std::size_t total;
};

struct TextSource : Source {
    explicit TextSource(std::string content) : text(std::move(content)) {}
    std::size_t size() const override { return text.size(); }
    std::size_t read(std::size_t offset, char* buffer, std::size_t length) override {
        const auto n = std::min(length, text.size() - offset);
        std::copy_n(text.data() + offset, n, buffer);
        return n;
    }
    std::string text;
};

std::unique_ptr<Source> open_release_file(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FileSource>(fd, static_cast<std::size_t>(info.st_size));
}

// Streams the source in chunks, never the whole file in memory (installers may exceed 1 GiB).
// With `cut_after` the connection is reset once that many body bytes have gone out, after a
// Content-Length that promised the whole.
void stream(Exchange& ex, std::shared_ptr<Source> source, const std::string& content_type,
            std::optional<std::uint64_t> cut_after) {
    const httplib::Request& req = ex.req;
    ex.res.status = 200;
    ex.res.set_content_provider(
        source->size(), content_type,
        [source, cut_after, &req](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            std::size_t wanted = std::min(length, chunk_bytes);
            const bool cut = cut_after && offset + wanted >= *cut_after;
            if (cut)
                wanted = *cut_after > offset ? static_cast<std::size_t>(*cut_after - offset) : 0;
            if (wanted > 0) {
                std::vector<char> buffer(wanted);
                const auto n = source->read(offset, buffer.data(), wanted);
                if (n == 0 || !sink.write(buffer.data(), n))
                    return false;
                if (!cut)
                    return true;
            }
            reset_connection(req);
            return false;
        });
    if (cut_after)
        ex.dropped = true;
}

void serve(Service& service, Exchange& ex) {
    const std::string name = ex.req.matches[1];
    const auto endpoint = name == manifest_name ? Endpoint::manifest : Endpoint::installer;
    const auto entry = service.scripts.next(endpoint);
    // False when a shutdown cut the wait short.
    const auto wait = [&](std::chrono::milliseconds duration) {
        return duration.count() == 0 || service.stop.wait_for(duration);
    };
    if (entry && !wait(entry->stall)) {
        // Shutting down: the stalled client gets no answer at all.
        reset_connection(ex.req);
        ex.dropped = true;
        return;
    }
    // On a download the reset cuts the answer's body: the request has none worth cutting.
    const auto cut_after = entry ? entry->reset_after_bytes : std::nullopt;
    if (entry && entry->answers_itself() && !cut_after) {
        wait(entry->delay);
        answer_scripted(ex, *entry);
        return;
    }

    std::shared_ptr<Source> source;
    if (entry && entry->body) {
        source = std::make_shared<TextSource>(*entry->body);
    } else if (!is_plain_name(name)) {
        reply_message(ex.res, 400, "invalid file name");
    } else if (!service.config.release_dir ||
               !(source = open_release_file(*service.config.release_dir / name))) {
        reply_message(ex.res, 404, "no such file: " + name);
    }
    if (entry)
        wait(entry->delay);
    if (!source) {
        if (cut_after) {
            reset_connection(ex.req);
            ex.dropped = true;
        }
        return;
    }
    stream(
        ex, std::move(source),
        endpoint == Endpoint::manifest ? "text/plain; charset=utf-8" : "application/octet-stream",
        cut_after);
    if (entry && entry->status)
        ex.res.status = *entry->status;
}

}  // namespace

void add_release_endpoints(Router& router, Service& service) {
    router.get("/software/(.*)", [&service](Exchange& ex) { serve(service, ex); });
}

}  // namespace quibex::devserver
