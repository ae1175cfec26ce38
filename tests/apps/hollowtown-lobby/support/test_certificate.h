#pragma once

#include <string>

namespace game::lobby_server::testing {

// A self-signed P-256 certificate for 127.0.0.1 and localhost, made once per
// process in a fresh temporary folder.
struct TestCertificate {
  std::string dir;
  std::string cert_file;
  std::string key_file;

  static const TestCertificate& shared();
  // Writes a new certificate and key; false when OpenSSL refuses.
  static bool write(const std::string& cert_file, const std::string& key_file);
  // A fresh temporary folder (removed by nobody: /tmp is the test's scratch).
  static std::string make_temp_dir();
};

}  // namespace game::lobby_server::testing
