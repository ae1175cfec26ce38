#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/apps/hollowtown/match_processes.h"

using namespace hollowtown_test;
using Harness = game::lobby_server::testing::LobbyServerHarness;
namespace fs = std::filesystem;

// Three processes on one machine: `hollowtown --server` and two players'
// games without a window, meeting on the lobby server on 127.0.0.1.
TEST(MatchSmoke, DedicatedServerAndTwoClientsReachARunningMatch) {
  Harness lobby_server;
  ASSERT_TRUE(lobby_server.ok());
  fs::path dir = fs::path(::testing::TempDir()) / ("ht_smoke_" + std::to_string(getpid()));
  fs::remove_all(dir);
  ChildProcess server(HT_GAME_BINARY, {"--server"}, lobby_env(lobby_server, dir / "server", true), dir / "server.log");
  auto client = [&](const char* name) {
    return std::make_unique<ChildProcess>(HT_TEST_CLIENT_BINARY,
                                          std::vector<std::string>{"--join-official", "--name", name, "--seconds", "60", "--open-menu"},
                                          lobby_env(lobby_server, dir / name), dir / (std::string(name) + ".log"));
  };
  auto ana = client("Ana"), bo = client("Bo");

  ClientReport a, b;
  std::set<std::string> on_server, expected;
  auto reached = [&] {
    a = read_client(*ana);
    b = read_client(*bo);
    on_server = read_server_players(server);
    expected = {a.id, b.id};
    // Each player's in-game menu lists both of them, not the server.
    return !a.id.empty() && !b.id.empty() && a.players == expected && b.players == expected &&
           on_server == expected && a.menu == expected && b.menu == expected;
  };
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  bool ok = false;
  while (!(ok = reached()) && std::chrono::steady_clock::now() < end && server.running() && ana->running() &&
         bo->running())
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(ok) << "server:\n" << server.tail() << "\nAna:\n" << ana->tail() << "\nBo:\n" << bo->tail();
  // The server is the match's host and holds no survivor of its own.
  EXPECT_FALSE(a.host.empty());
  EXPECT_EQ(a.host, b.host);
  EXPECT_EQ(expected.count(a.host), 0u);

  // Closing the server sends both players to the server-closed screen; each
  // process then ends cleanly.
  EXPECT_EQ(server.stop(SIGINT, 10), 0);
  EXPECT_EQ(ana->stop(SIGINT, 10), 0);
  EXPECT_EQ(bo->stop(SIGINT, 10), 0);
}
