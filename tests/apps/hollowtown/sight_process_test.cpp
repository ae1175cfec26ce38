#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/apps/hollowtown/match_processes.h"

using namespace hollowtown_test;
using Harness = game::lobby_server::testing::LobbyServerHarness;
namespace fs = std::filesystem;

// Two players' games beside `hollowtown --server`: each walks toward the
// other and, facing them, sees them; the server sees nothing.
TEST(MatchSight, TwoSurvivorsWhoWalkTowardEachOtherSeeEachOther) {
  Harness lobby_server;
  ASSERT_TRUE(lobby_server.ok());
  fs::path dir = fs::path(::testing::TempDir()) / ("ht_sight_" + std::to_string(getpid()));
  fs::remove_all(dir);
  ChildProcess server(HT_GAME_BINARY, {"--server"}, lobby_env(lobby_server, dir / "server", true), dir / "server.log");
  auto client = [&](const char* name) {
    return std::make_unique<ChildProcess>(
        HT_TEST_CLIENT_BINARY, std::vector<std::string>{"--join-official", "--approach", "--name", name, "--seconds", "90"},
        lobby_env(lobby_server, dir / name), dir / (std::string(name) + ".log"));
  };
  auto ana = client("Ana"), bo = client("Bo");

  ClientReport a, b;
  auto seen = [&] {
    a = read_client(*ana);
    b = read_client(*bo);
    return !a.id.empty() && !b.id.empty() && a.sees.count(b.id) && b.sees.count(a.id);
  };
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(70);
  bool ok = false;
  while (!(ok = seen()) && std::chrono::steady_clock::now() < end && server.running() && ana->running() &&
         bo->running())
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(ok) << "server:\n" << server.tail() << "\nAna:\n" << ana->tail() << "\nBo:\n" << bo->tail();
  // Each saw only the other: the server keeps no survivor to be seen.
  EXPECT_EQ(a.sees, std::set<std::string>{b.id});
  EXPECT_EQ(b.sees, std::set<std::string>{a.id});
  EXPECT_EQ(server.stop(SIGINT, 10), 0);
  EXPECT_EQ(ana->stop(SIGINT, 10), 0);
  EXPECT_EQ(bo->stop(SIGINT, 10), 0);
}
