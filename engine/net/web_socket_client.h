#pragma once

#include <cstddef>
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
  // Largest message kept, in bytes (16 MiB unless set). A longer one is
  // skipped piece by piece as it arrives, so it is never held whole, and the
  // connection stays open; it still takes its place in the queue below.
  void set_max_message_size(std::size_t bytes);

  // Received messages not read yet, skipped ones included.
  int get_available_packet_count() const;
  // The oldest received message; empty when none is waiting or when that one
  // was skipped for its size (then last_packet_too_big() tells).
  std::string get_packet();
  // Whether the message that get_packet() last returned was skipped.
  bool last_packet_too_big() const;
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
