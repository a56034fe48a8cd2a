/*
 * Keeps the token in a file encrypted by the Windows data protection API. Saving encrypts in
 * memory and then writes the blob; loading reverses this with the same extra entropy, so both
 * directions must agree on it. A missing or empty file means no token, while a failed open or
 * decryption throws TokenStoreError.
 */
#include "platform/windows/dpapi_token_store.h"
#include "common/path_text.h"

#include <windows.h>

#include <wincrypt.h>

#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/file_lock.h"

namespace quibex {

namespace fs = std::filesystem;

namespace {
// Extra entropy binds the blob to this application: another program of the same user that
// calls CryptUnprotectData on the file without it gets nothing.
const char kEntropy[] = "Vorsel.Quibex token v1";

// The terminating null is left out of the length. Any change to these bytes makes blobs already
// saved undecryptable.
DATA_BLOB entropy_blob() {
    DATA_BLOB blob;
    blob.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(kEntropy));
    blob.cbData = sizeof(kEntropy) - 1;
    return blob;
}
}  // namespace

std::optional<std::string> DpapiTokenStore::load() {
    std::error_code ec;
    if (!fs::exists(path_, ec))
        return std::nullopt;
    std::ifstream in(path_, std::ios::binary);
    if (!in)
        throw TokenStoreError("cannot read " + path_utf8(path_));
    std::ostringstream text;
    text << in.rdbuf();
    std::string blob = text.str();
    if (blob.empty())
        return std::nullopt;

    DATA_BLOB input{static_cast<DWORD>(blob.size()), reinterpret_cast<BYTE*>(blob.data())};
    DATA_BLOB entropy = entropy_blob();
    DATA_BLOB output{};
    // The flag makes the call fail instead of showing a prompt.
    if (!CryptUnprotectData(&input, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &output)) {
        throw TokenStoreError("the stored token cannot be decrypted (error " +
                              std::to_string(GetLastError()) + ")");
    }
    std::string token(reinterpret_cast<char*>(output.pbData), output.cbData);
    // The API's plaintext buffer is wiped before it is released, since LocalFree does not promise
    // to clear it. The returned string is a separate copy.
    SecureZeroMemory(output.pbData, output.cbData);
    LocalFree(output.pbData);
    if (token.empty())
        return std::nullopt;
    return token;
}

void DpapiTokenStore::save(const std::string& token) {
    std::error_code ec;
    if (token.empty()) {
        // Removing a file that does not exist sets no error, so clearing the token twice succeeds.
        fs::remove(path_, ec);
        if (ec)
            throw TokenStoreError("cannot remove " + path_utf8(path_) + ": " + ec.message());
        return;
    }
    DATA_BLOB input{static_cast<DWORD>(token.size()),
                    reinterpret_cast<BYTE*>(const_cast<char*>(token.data()))};
    DATA_BLOB entropy = entropy_blob();
    DATA_BLOB output{};
    if (!CryptProtectData(&input, L"Vorsel Quibex token", &entropy, nullptr, nullptr,
                          CRYPTPROTECT_UI_FORBIDDEN, &output)) {
        throw TokenStoreError("CryptProtectData failed (error " + std::to_string(GetLastError()) +
                              ")");
    }
    std::string blob(reinterpret_cast<char*>(output.pbData), output.cbData);
    LocalFree(output.pbData);
    // File system exceptions are translated here, so that callers can handle them as
    // TokenStoreError like the other failures.
    try {
        fs::create_directories(path_.parent_path());
        write_file_atomically(path_, blob);
    } catch (const fs::filesystem_error& e) {
        throw TokenStoreError(std::string("cannot write token blob: ") + e.what());
    }
}

}  // namespace quibex
