/*
 * Makes a throwaway key and a certificate signed with it, and writes both as PEM files. The server
 * loads the pair, and clients load the same certificate as their CA, so full TLS verification
 * works without outside files. The first call to shared() does the work and later calls return the
 * same paths.
 */
#include "tests/apps/hollowtown-lobby/support/test_certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace game::lobby_server::testing {

std::string TestCertificate::make_temp_dir() {
  std::string pattern = "/tmp/ht-lobby-test-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated buffer.
  const char* dir = mkdtemp(buf.data());
  return dir ? std::string(dir) : std::string("/tmp");
}

static bool add_ext(X509* x, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Issuer and subject are the same certificate because it signs itself.
  X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  bool ok = X509_add_ext(x, ext, -1) == 1;
  // X509_add_ext stores a copy, so the extension is freed here whether or not adding it worked.
  X509_EXTENSION_free(ext);
  return ok;
}

bool TestCertificate::write(const std::string& cert_file, const std::string& key_file) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* x = X509_new();
  bool ok = key && x;
  if (ok) {
    // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), long(std::rand() & 0x7fffffff) + 1);
    // Validity begins an hour in the past, so the certificate is already valid when first used,
    // and ends 30 days from now.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 60L * 60 * 24 * 30);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    X509_set_issuer_name(x, name);
    // Signing comes last because the signature covers the names, dates, key and extensions set
    // before it.
    ok = add_ext(x, NID_basic_constraints, "critical,CA:TRUE") &&
         add_ext(x, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
         X509_sign(x, key, EVP_sha256()) > 0;
  }
  if (ok) {
    FILE* kf = std::fopen(key_file.c_str(), "wb");
    FILE* cf = std::fopen(cert_file.c_str(), "wb");
    ok = kf && cf && PEM_write_PrivateKey(kf, key, nullptr, nullptr, 0, nullptr, nullptr) == 1 &&
         PEM_write_X509(cf, x) == 1;
    if (kf) std::fclose(kf);
    if (cf) std::fclose(cf);
  }
  // Both free functions accept null, so a failed allocation can take this same path.
  X509_free(x);
  EVP_PKEY_free(key);
  return ok;
}

const TestCertificate& TestCertificate::shared() {
  static const TestCertificate cert = [] {
    TestCertificate c;
    c.dir = make_temp_dir();
    c.cert_file = c.dir + "/cert.pem";
    c.key_file = c.dir + "/key.pem";
    if (!write(c.cert_file, c.key_file)) std::fprintf(stderr, "test certificate could not be made\n");
    return c;
  }();
  return cert;
}

}  // namespace game::lobby_server::testing
