#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine::test {

// A web-socket server over TLS on 127.0.0.1 for client tests. It runs on its
// own thread, echoes every text frame, and answers the frame "close-me" with a
// close of code 4001 and reason "bye".
//
// Given a script, it answers each frame with the frames the script returns
// instead (none is fine); a returned CLOSE ends that connection with 4001
// "bye" after the frames before it. The script runs on the server's thread.
class TlsTestServer {
 public:
  using Script = std::function<std::vector<std::string>(const std::string& frame)>;
  static constexpr const char* CLOSE = "\x01close";
  // With `upgrade` false it completes TLS and then never answers the
  // web-socket upgrade (a server that stalls half way).
  TlsTestServer(const std::string& cert_file, const std::string& key_file, Script script = {},
                bool upgrade = true);
  ~TlsTestServer();
  int port() const;
  // Connections that completed the TLS handshake, and the web-socket one, so far.
  int tls_handshakes() const;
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
