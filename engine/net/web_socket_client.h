#pragma once

#include <memory>
#include <string>

namespace engine {

// A secure web-socket client for the lobby connection. It runs on the caller's
// thread: poll() once a frame advances the connection without blocking.
// Boost.Beast stays inside the one source file because its templates dominate
// compile time; this header only needs the standard library.
class WebSocketClient {
 public:
  enum class State { CONNECTING, OPEN, CLOSING, CLOSED };

  WebSocketClient();
  ~WebSocketClient();
  WebSocketClient(const WebSocketClient&) = delete;
  WebSocketClient& operator=(const WebSocketClient&) = delete;

  // File of trusted certificates (PEM), then trusted alone. Empty: the
  // system's default store.
  // Set before connect_to_url; a local self-signed lobby is trusted this way.
  void set_trusted_certificates(const std::string& pem_file);

  // Starts connecting to "wss://host[:port][/path]". The certificate and the
  // host name are always verified. Returns false (state CLOSED, error set) for
  // a malformed URL, a scheme other than wss or an unreadable certificate file.
  bool connect_to_url(const std::string& url);

  // Runs whatever network work is ready, never waits.
  void poll();

  State get_ready_state() const;
  // Received text frames not read yet.
  int get_available_packet_count() const;
  // The oldest received frame; empty when none is waiting.
  std::string get_packet();
  // Queues a text frame; frames leave in order. False unless the socket is
  // connecting or open.
  bool send_text(std::string text);
  // Starts the closing handshake. Does nothing once closing or closed.
  void close(int code = 1000, const std::string& reason = "");

  // Close code and reason of the last connection, from the other side's close
  // frame (its answer when we closed first); -1 when the connection ended
  // without one (refused, lost, bad certificate).
  int get_close_code() const;
  std::string get_close_reason() const;
  // Why the last connection failed, for logs; empty after a clean close.
  std::string get_error() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
