/*
 * Creates a local CA and a server certificate signed by it the first time a directory is used, and
 * stores both certificates and their private keys as four PEM files. prepare_tls_material chooses
 * between reuse and creation; it builds both pairs in memory with new_key and make_certificate,
 * and only then writes the first file. Keys and certificates live in unique_ptrs, so the exception
 * thrown by fail releases them on the way out.
 */
#include "tls_material.h"

#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace quibex::devserver {

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

// Appends the earliest error in this thread's OpenSSL queue and removes it from there. A plain
// file failure queues nothing, so its message ends in "(no detail)".
[[noreturn]] void fail(const std::string& what) {
    char detail[256] = "no detail";
    if (const auto code = ERR_get_error())
        ERR_error_string_n(code, detail, sizeof detail);
    throw std::runtime_error("TLS setup: " + what + " (" + detail + ")");
}

KeyPtr new_key() {
    // P-256 keys are generated in milliseconds; RSA would slow down every fresh test server.
    KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), EVP_PKEY_free);
    if (!key)
        fail("key generation failed");
    return key;
}

void add_extension(X509* cert, X509V3_CTX& ctx, int nid, const char* value) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (extension == nullptr)
        fail(std::string("bad extension ") + value);
    const bool added = X509_add_ext(cert, extension, -1) == 1;
    // X509_add_ext stores a copy, so the original is released here whether or not it was added,
    // and before fail can throw.
    X509_EXTENSION_free(extension);
    if (!added)
        fail(std::string("cannot add extension ") + value);
}

// Every CA made here has the same subject name, so a random serial is what tells apart
// certificates from different directories. At most 127 bits keep the number positive and within 16
// bytes.
void set_random_serial(X509* cert) {
    std::unique_ptr<BIGNUM, decltype(&BN_free)> serial(BN_new(), BN_free);
    if (!serial || BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
        BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert)) == nullptr) {
        fail("cannot set a serial number");
    }
}

// Borrowed pointers: the owners of the CA certificate and key must outlive the make_certificate
// call.
struct Signer {
    X509* cert;
    EVP_PKEY* key;
};

// A certificate for `key`; self-signed when there is no signer, which makes it the CA.
CertPtr make_certificate(const std::string& common_name, EVP_PKEY* key,
                         std::optional<Signer> signer, long valid_days) {
    CertPtr cert(X509_new(), X509_free);
    if (!cert)
        fail("X509_new failed");
    X509_set_version(cert.get(), X509_VERSION_3);
    set_random_serial(cert.get());
    // An hour of slack for clocks that disagree slightly.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    // The offset is in seconds from now: 825 days give 71,280,000. Where long has 32 bits, the
    // product would overflow above 24,855 days.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), valid_days * 24 * 3600);
    X509_set_pubkey(cert.get(), key);

    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Vorsel Quibex devserver"),
                               -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1,
                               0);
    // A self-signed certificate copies its own subject as issuer, so the name entries must be in
    // place before this step.
    X509* issuer = signer ? signer->cert : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer));

    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // "hash" is computed from the subject's public key, and the authority identifier is read from
    // the issuer. The public key must therefore already be set, and a signer must already carry
    // its own key identifier.
    X509V3_set_ctx(&ctx, issuer, cert.get(), nullptr, nullptr, 0);
    // The key identifier first: the authority identifier of a self-signed CA refers to it.
    add_extension(cert.get(), ctx, NID_subject_key_identifier, "hash");
    add_extension(cert.get(), ctx, NID_authority_key_identifier, "keyid:always");
    if (signer) {
        add_extension(cert.get(), ctx, NID_basic_constraints, "critical,CA:FALSE");
        add_extension(cert.get(), ctx, NID_key_usage, "critical,digitalSignature");
        add_extension(cert.get(), ctx, NID_ext_key_usage, "serverAuth");
        // Clients compare the host they dialled with these entries. An IP address does not match a
        // DNS entry, so both forms are listed.
        add_extension(cert.get(), ctx, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    } else {
        // pathlen:0 lets this CA sign server certificates but no further CA below it.
        add_extension(cert.get(), ctx, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
        add_extension(cert.get(), ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    // Signing comes last because the signature covers all fields and extensions; a change after it
    // would make the certificate invalid.
    if (X509_sign(cert.get(), signer ? signer->key : key, EVP_sha256()) == 0) {
        fail("signing failed");
    }
    return cert;
}

// Uses open instead of fopen so that the permission bits apply from the moment the file is
// created. They have no effect on a file that already exists. After fdopen succeeds the FILE owns
// the descriptor, and the caller must fclose it.
std::FILE* open_for_writing(const std::filesystem::path& path, mode_t mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        fail("cannot create " + path.string());
    std::FILE* file = ::fdopen(fd, "w");
    if (file == nullptr) {
        ::close(fd);
        fail("cannot open " + path.string());
    }
    return file;
}

void write_key(const std::filesystem::path& path, EVP_PKEY* key) {
    std::FILE* file = open_for_writing(path, 0600);
    // No cipher is passed, so the key is written unencrypted; the 0600 mode is what limits it to
    // the owner.
    const bool ok = PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // fclose stands first so that it runs even when the PEM write failed. It also flushes the
    // buffer, so a full disk may only show up here.
    if (std::fclose(file) != 0 || !ok)
        fail("cannot write " + path.string());
}

void write_cert(const std::filesystem::path& path, X509* cert) {
    std::FILE* file = open_for_writing(path, 0644);
    const bool ok = PEM_write_X509(file, cert) == 1;
    if (std::fclose(file) != 0 || !ok)
        fail("cannot write " + path.string());
}

}  // namespace

TlsFiles prepare_tls_material(const std::filesystem::path& dir) {
    const TlsFiles files{dir / "ca.pem", dir / "ca.key", dir / "server.pem", dir / "server.key"};
    // Adds four bools to a count from 0 to 4: 4 means reuse, 0 means create, and 1 to 3 is an
    // error.
    const auto present =
        std::filesystem::exists(files.ca_cert) + std::filesystem::exists(files.ca_key) +
        std::filesystem::exists(files.server_cert) + std::filesystem::exists(files.server_key);
    if (present == 4)
        return files;
    // A partial set, such as the two CA files left by an interrupted run, is refused instead of
    // overwritten, because a new CA would not match what clients already trust.
    if (present != 0) {
        throw std::runtime_error("TLS setup: " + dir.string() +
                                 " holds only some of ca.pem, ca.key, server.pem, server.key");
    }
    std::filesystem::create_directories(dir);
    auto ca_key = new_key();
    auto ca_cert =
        make_certificate("Vorsel Quibex devserver local CA", ca_key.get(), std::nullopt, 3650);
    auto server_key = new_key();
    auto server_cert =
        make_certificate("localhost", server_key.get(), Signer{ca_cert.get(), ca_key.get()}, 825);
    write_key(files.ca_key, ca_key.get());
    write_cert(files.ca_cert, ca_cert.get());
    write_key(files.server_key, server_key.get());
    write_cert(files.server_cert, server_cert.get());
    return files;
}

}  // namespace quibex::devserver
