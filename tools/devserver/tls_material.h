#pragma once

#include <filesystem>

namespace quibex::devserver {

struct TlsFiles {
    std::filesystem::path ca_cert;      // ca.pem: what clients are told to trust
    std::filesystem::path ca_key;       // ca.key
    std::filesystem::path server_cert;  // server.pem
    std::filesystem::path server_key;   // server.key
};

// The four files in `dir`. When none of them exists, creates a local CA and a server certificate
// for IP 127.0.0.1 and DNS localhost signed by it; when all exist, reuses them, so that a
// restarted server keeps the CA its clients were given. Throws when only some exist or
// OpenSSL fails.
TlsFiles prepare_tls_material(const std::filesystem::path& dir);

}  // namespace quibex::devserver
