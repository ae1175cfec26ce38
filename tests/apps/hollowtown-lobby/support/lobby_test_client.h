#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace game::lobby_server::testing {

using namespace std::chrono_literals;

// A scripted wss client for tests: every call runs its own event loop for a
// bounded time, so a missing answer fails the test instead of hanging it.
class LobbyTestClient {
 public:
  LobbyTestClient();
  ~LobbyTestClient();
  LobbyTestClient(const LobbyTestClient&) = delete;
  LobbyTestClient& operator=(const LobbyTestClient&) = delete;

  // TLS verified against `ca_file`, then the web-socket handshake.
  bool connect(std::uint16_t port, const std::string& ca_file);
  bool send_text(std::string_view text);
  bool send_binary(std::string_view bytes);
  bool send(std::string_view action, const nlohmann::json& payload);

  // The next frame as text / as parsed JSON; nullopt on time-out or close.
  std::optional<std::string> read_text(std::chrono::milliseconds timeout = 3s);
  std::optional<nlohmann::json> read(std::chrono::milliseconds timeout = 3s);
  // The next frame's payload when its action is `action`, else nullopt (and
  // the unexpected frame is kept in last_unexpected()).
  std::optional<nlohmann::json> expect(std::string_view action, std::chrono::milliseconds timeout = 3s);
  // Skips frames until one with `action` arrives.
  std::optional<nlohmann::json> wait_for(std::string_view action, std::chrono::milliseconds timeout = 3s);
  // Sends GetOwnLobby and reads up to its answer: true when nothing else came
  // first, so nothing was queued for this client before the call.
  bool nothing_pending(std::chrono::milliseconds timeout = 3s);
  // Sends GetOwnLobby and skips everything up to its answer.
  bool drain(std::chrono::milliseconds timeout = 3s);

  // Stops taking frames off the socket (a slow reader), and starts again.
  void pause_reading();
  void resume_reading();
  // Waits until the server has closed the connection.
  bool wait_closed(std::chrono::milliseconds timeout = 3s);
  bool closed() const;
  void close();  // close frame, then wait
  void drop();   // TCP close without a close frame
  const std::string& error() const;
  const std::string& last_unexpected() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace game::lobby_server::testing
