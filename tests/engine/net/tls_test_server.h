#pragma once

#include <memory>
#include <string>

namespace engine::test {

// A web-socket server over TLS on 127.0.0.1 for client tests. It runs on its
// own thread, echoes every text frame, and answers the frame "close-me" with a
// close of code 4001 and reason "bye".
class TlsTestServer {
 public:
  TlsTestServer(const std::string& cert_file, const std::string& key_file);
  ~TlsTestServer();
  int port() const;
  // Connections that completed the web-socket handshake so far.
  int sessions_opened() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Writes a self-signed P-256 certificate and key into dir (made by the openssl
// tool). subject_alt_names like "DNS:localhost,IP:127.0.0.1". False on failure.
bool make_self_signed_certificate(const std::string& dir, const std::string& name,
                                  const std::string& subject_alt_names);

}  // namespace engine::test
