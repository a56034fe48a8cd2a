/*
 * Lays a request's body out as a list of pieces, each some text and perhaps an open file after it.
 * for_request builds the list and adds up the exact length; write_to then walks the list in the
 * same order and must produce that many bytes, since the length is announced before the body. Each
 * pass rewinds the files and computes their digests anew. A pass moves the file positions and
 * rewrites the digests even though write_to is const, so one body must not be written by two
 * threads at once.
 */
#include "http/windows/request_body.h"

#include <windows.h>

#include <random>

#include "common/path_text.h"
#include "common/sha256.h"
#include "platform/windows/url_building.h"

namespace quibex::http {

namespace {

constexpr std::size_t chunk_size = 64 * 1024;

// Quotes, CR and LF in a field or file name are percent-encoded, as browsers send them, so no
// name can end its header early.
std::string escape_name(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == '"') {
            out += "%22";
        } else if (c == '\r') {
            out += "%0D";
        } else if (c == '\n') {
            out += "%0A";
        } else {
            out += c;
        }
    }
    return out;
}

// Gives 24 dashes and 16 random hex digits, 40 characters in all, within the 70 that multipart
// allows. The digits carry 64 random bits; the contents are not searched for a clash.
std::string random_boundary() {
    std::random_device rd;
    static const char* hex = "0123456789abcdef";
    std::string boundary(24, '-');
    for (int i = 0; i < 16; ++i)
        boundary += hex[rd() & 0xF];
    return boundary;
}

// The error code is an argument so that callers fetch it straight after the failed call, before
// building the message can overwrite it.
[[noreturn]] void cannot_read(const FilePart& file, DWORD error) {
    throw TransportError("RequestException", "cannot read " + path_utf8(file.path) + " (error " +
                                                 std::to_string(error) + ")");
}

}  // namespace

// Owns its file handle and closes it when destroyed.
struct RequestBody::Piece {
    std::string text;
    // A file to send after the text; INVALID_HANDLE_VALUE for none.
    HANDLE file = INVALID_HANDLE_VALUE;
    std::uint64_t file_size = 0;
    std::string file_label;

    Piece() = default;
    // The source must give up its handle: when the vector grows it moves its pieces and destroys
    // the old ones, which would otherwise close files still to be sent.
    Piece(Piece&& other) noexcept
        : text(std::move(other.text)),
          file(other.file),
          file_size(other.file_size),
          file_label(std::move(other.file_label)) {
        other.file = INVALID_HANDLE_VALUE;
    }
    Piece& operator=(Piece&&) = delete;
    ~Piece() {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
};

// These are defaulted here because Piece is complete only in this file; the header merely declares
// it.
RequestBody::RequestBody() = default;
RequestBody::RequestBody(RequestBody&&) noexcept = default;
RequestBody& RequestBody::operator=(RequestBody&&) noexcept = default;
RequestBody::~RequestBody() = default;

RequestBody RequestBody::for_request(const Request& request) {
    RequestBody body;
    if (!request.files.empty()) {
        const std::string boundary = random_boundary();
        body.content_type_ = "multipart/form-data; boundary=" + boundary;
        std::string text;
        for (const auto& [name, value] : request.form) {
            text += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" +
                    escape_name(name) + "\"\r\n\r\n" + value + "\r\n";
        }
        for (const auto& file : request.files) {
            Piece piece;
            piece.text = std::move(text) + "--" + boundary +
                         "\r\nContent-Disposition: form-data; name=\"" + escape_name(file.field) +
                         "\"; filename=\"" + escape_name(file.filename) +
                         "\"\r\nContent-Type: " + file.content_type + "\r\n\r\n";
            // The line break that ends this file's content travels at the front of the next piece,
            // so n files make n + 1 pieces. The assignment also gives the moved-from string a
            // defined value again.
            text = "\r\n";
            // Others may go on reading the file; nobody may change it while it is sent.
            piece.file = CreateFileW(file.path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
            if (piece.file == INVALID_HANDLE_VALUE)
                cannot_read(file, GetLastError());
            LARGE_INTEGER size;
            if (!GetFileSizeEx(piece.file, &size))
                cannot_read(file, GetLastError());
            // The size is fixed here and counted in the length; write_to sends exactly this many
            // bytes.
            piece.file_size = static_cast<std::uint64_t>(size.QuadPart);
            piece.file_label = path_utf8(file.path);
            body.pieces_.push_back(std::move(piece));
        }
        Piece closing;
        closing.text = std::move(text) + "--" + boundary + "--\r\n";
        body.pieces_.push_back(std::move(closing));
    } else if (request.json) {
        body.content_type_ = "application/json";
        Piece piece;
        piece.text = request.json->dump();
        body.pieces_.push_back(std::move(piece));
    } else if (!request.form.empty()) {
        body.content_type_ = "application/x-www-form-urlencoded";
        Piece piece;
        for (const auto& [name, value] : request.form) {
            // Even an empty pair adds "=", so the text is empty only before the first pair: a=1
            // and an empty b give "a=1&b=".
            if (!piece.text.empty())
                piece.text += '&';
            piece.text += percent_encode(name) + "=" + percent_encode(value);
        }
        body.pieces_.push_back(std::move(piece));
    }
    for (const auto& piece : body.pieces_)
        body.length_ += piece.text.size() + piece.file_size;
    return body;
}

void RequestBody::write_to(
    const std::function<void(const char* data, std::size_t size)>& write) const {
    std::vector<char> buffer;
    // Cleared so that a repeated pass does not add a second set of digests.
    digests_.clear();
    for (const auto& piece : pieces_) {
        if (!piece.text.empty())
            write(piece.text.data(), piece.text.size());
        if (piece.file == INVALID_HANDLE_VALUE)
            continue;
        // Hashed as it is read for sending: the receipt's digest costs no second read.
        digests_.emplace_back();
        Sha256 hash;
        buffer.resize(chunk_size);
        LARGE_INTEGER start{};
        // A former pass leaves the position at the end of the file, so each pass goes back to the
        // start.
        if (!SetFilePointerEx(piece.file, start, nullptr, FILE_BEGIN)) {
            throw TransportError("RequestException", "cannot read " + piece.file_label);
        }
        std::uint64_t left = piece.file_size;
        while (left > 0) {
            // A file of 150000 bytes is read as 65536, 65536 and 18928. A shorter read is fine, as
            // only the bytes received are taken off.
            const DWORD want = static_cast<DWORD>(left < chunk_size ? left : chunk_size);
            DWORD got = 0;
            if (!ReadFile(piece.file, buffer.data(), want, &got, nullptr)) {
                throw TransportError("RequestException", "cannot read " + piece.file_label);
            }
            // The length went out in the headers; a file that shrank cannot fill it.
            if (got == 0) {
                throw TransportError("RequestException",
                                     piece.file_label + " became shorter while it was sent");
            }
            hash.update(buffer.data(), got);
            write(buffer.data(), got);
            left -= got;
        }
        // Set only once the whole file has been passed on; an exception before this leaves the
        // entry empty.
        digests_.back() = hash.hex_digest();
    }
}

}  // namespace quibex::http
