#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "apps/hollowtown-lobby/server_config.h"

namespace game::lobby_server {

// The lobby server on a TLS web socket: one single-threaded event loop, one
// session per socket feeding the protocol core. The only unit that sees Boost.
class LobbyServer {
 public:
  LobbyServer(ServerConfig config, LogSink log);
  ~LobbyServer();
  LobbyServer(const LobbyServer&) = delete;
  LobbyServer& operator=(const LobbyServer&) = delete;

  // Loads certificate and key and binds; false with a reason on failure.
  bool start(std::string& error);
  // The bound port (the chosen one when the config asked for 0).
  std::uint16_t port() const;
  // Stop on SIGINT and SIGTERM; call before run().
  void stop_on_signals();
  // Runs the event loop on this thread until stop().
  void run();
  // Closes every socket and ends run(); callable from any thread.
  void stop();

  struct Impl;  // public only so the sessions inside the source can name it

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace game::lobby_server
