#pragma once

// A whole match of separate processes for a test: the lobby server, the
// dedicated server and the players' test clients.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "tests/apps/hollowtown/match_processes.h"

namespace hollowtown_test {

// A match of separate processes: the lobby server on 127.0.0.1, `hollowtown
// --server` hosting the official lobby, and the players' test clients that
// join it, each logging into a folder of its own under the test's temp dir.
struct OfficialMatch {
  game::lobby_server::testing::LobbyServerHarness lobby_server;
  std::filesystem::path dir;
  std::unique_ptr<ChildProcess> server;

  explicit OfficialMatch(const std::string& tag)
      : dir(std::filesystem::path(::testing::TempDir()) / ("ht_" + tag + "_" + std::to_string(getpid()))) {
    std::filesystem::remove_all(dir);
    if (lobby_server.ok())
      server = std::make_unique<ChildProcess>(HT_GAME_BINARY, std::vector<std::string>{"--server"},
                                              lobby_env(lobby_server, dir / "server", true), dir / "server.log");
  }
  bool ok() const { return server != nullptr; }
  // A player's game that joins the official lobby, with more options.
  std::unique_ptr<ChildProcess> client(const std::string& name, std::vector<std::string> options = {},
                                       int seconds = 60) const {
    std::vector<std::string> args{"--join-official", "--name", name, "--seconds", std::to_string(seconds)};
    args.insert(args.end(), options.begin(), options.end());
    return std::make_unique<ChildProcess>(HT_TEST_CLIENT_BINARY, args, lobby_env(lobby_server, dir / name),
                                          dir / (name + ".log"));
  }
  // Polls `reached` until it holds, the time is up or a process has ended.
  bool wait_for(const std::function<bool()>& reached, std::chrono::seconds limit,
                const std::vector<ChildProcess*>& clients) {
    auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (reached()) return true;
      if (std::chrono::steady_clock::now() >= end || !server->running()) return false;
      for (ChildProcess* c : clients)
        if (!c->running()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
};

}  // namespace hollowtown_test
