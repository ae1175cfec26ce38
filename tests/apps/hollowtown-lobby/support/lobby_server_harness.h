#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apps/hollowtown-lobby/lobby_server.h"
#include "apps/hollowtown-lobby/server_config.h"
#include "tests/apps/hollowtown-lobby/support/lobby_test_client.h"

namespace game::lobby_server::testing {

// A lobby server on 127.0.0.1 and a free port, run on its own thread with
// its log captured; stopped and joined on destruction.
class LobbyServerHarness {
 public:
  static constexpr const char* kSecret = "3f2b8c1e-7a4d-4e59-9b06-5d1c2e8fa417";
  static constexpr const char* kOfficial = "official-credential-for-tests";

  // Test defaults: both keys set, a short grace so tests need not wait long.
  static ServerConfig test_config();
  // No rate limit, and this much may wait for a reader that falls behind.
  static ServerConfig unthrottled_config(std::size_t max_send_queue_bytes);
  explicit LobbyServerHarness(ServerConfig config = test_config());
  ~LobbyServerHarness();

  bool ok() const { return started_; }
  const ServerConfig& config() const { return config_; }
  std::uint16_t port() const { return port_; }
  std::unique_ptr<LobbyTestClient> connect();

  struct Member {
    std::unique_ptr<LobbyTestClient> client;
    std::string id;
    LobbyTestClient* operator->() const { return client.get(); }
  };
  // Connects and confirms with the shared key (or the official credential),
  // reading the Confirm answer; `id` is empty when no webId came back.
  Member join(const std::string& name, bool official = false, const nlohmann::json& desired_id = nullptr);

  // `host` creates a lobby and `guest` joins it; both are drained after.
  // Returns the lobby's id.
  static std::string lobby_with(Member& host, Member& guest);

  // "slow", confirmed and then no longer reading, and "talker" beside it.
  struct StalledReader {
    Member slow, talker;
  };
  StalledReader join_stalled_reader();

  std::vector<std::string> log_lines() const;
  bool logged(const std::string& part) const;

 private:
  ServerConfig config_;
  std::unique_ptr<LobbyServer> server_;
  std::thread thread_;
  bool started_ = false;
  std::uint16_t port_ = 0;
  mutable std::mutex log_mutex_;
  std::vector<std::string> log_;
};

}  // namespace game::lobby_server::testing
