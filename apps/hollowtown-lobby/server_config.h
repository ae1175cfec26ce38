#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace game::lobby_server {

// Where the server's log lines go; stderr in the program, a capture in tests.
using LogSink = std::function<void(std::string_view line)>;

// Everything the lobby server is told from outside: where to listen, the
// certificate, the keys and the limits that keep one client from hurting others.
struct ServerConfig {
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;  // 0 picks a free port (tests, benchmarks)
  bool port_given = false;
  std::string cert_file;
  std::string key_file;
  std::string secret_key_file;
  std::string official_credential_file;

  // Loaded from the files above by load_keys(); never logged.
  std::string secret_key;
  std::string official_credential;

  // How long a dropped user keeps its id and lobby place for a reconnect.
  std::chrono::milliseconds grace{5000};
  std::size_t max_frame_bytes = 64 * 1024;
  // Per-connection token bucket: sustained messages per second and burst.
  double rate_per_sec = 50;
  double rate_burst = 400;
  // A reader whose unsent replies pass this is cut off.
  std::size_t max_send_queue_bytes = 1024 * 1024;
  std::size_t max_connections = 20000;
  std::size_t max_chat_bytes = 1024;
  std::size_t max_name_bytes = 64;
  std::size_t max_record_bytes = 8 * 1024;  // merged metadata or lobby data
  std::chrono::milliseconds handshake_timeout{10000};
  std::chrono::milliseconds idle_timeout{30000};

  // Reads the command line; false with a message on any unknown or bad flag.
  static bool parse(int argc, const char* const* argv, ServerConfig& out, std::string& error);
  static std::string usage();
  // Reads the key files named above into secret_key / official_credential.
  bool load_keys(std::string& error);
  // Reads a small secret file, trimming surrounding white space.
  static bool read_secret_file(const std::string& path, std::string& out, std::string& error);
};

}  // namespace game::lobby_server
