#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/apps/hollowtown/match_processes.h"

using namespace hollowtown_test;
namespace fs = std::filesystem;

// A match two players' games host between them: Ana's lobby, Bo joining it.
// Both put the same zombie beside Ana's survivor, as the spawn manager will;
// on Ana's game, the host's, it notices her and chases, while Bo's copy
// stands still where it was made (the host streams no positions yet).
TEST(ZombieSmoke, TheHostsZombieChasesTheCopyStandsStill) {
  game::lobby_server::testing::LobbyServerHarness lobby_server;
  ASSERT_TRUE(lobby_server.ok());
  fs::path dir = fs::path(::testing::TempDir()) / ("ht_zombie_smoke_" + std::to_string(getpid()));
  fs::remove_all(dir);
  auto client = [&](const std::string& name, std::vector<std::string> args) {
    args.insert(args.end(), {"--name", name, "--seconds", "90", "--await-players", "2", "--zombie"});
    return std::make_unique<ChildProcess>(HT_TEST_CLIENT_BINARY, args, lobby_env(lobby_server, dir / name),
                                          dir / (name + ".log"));
  };
  auto ana = client("Ana", {"--host", "2"});
  auto until = [&](const std::function<bool()>& done, std::vector<ChildProcess*> alive, int seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      for (ChildProcess* p : alive)
        if (!p->running()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
  };
  ASSERT_TRUE(until([&] { return !read_client(*ana).id.empty(); }, {ana.get()}, 20)) << ana->tail();
  auto bo = client("Bo", {"--join-open", "--approach"});
  ClientReport a, b;
  bool ok = until(
      [&] {
        a = read_client(*ana);
        b = read_client(*bo);
        return a.near == "zombies 1 patrol 0 chasing 1 chickens 0" &&
               b.near == "zombies 1 patrol 1 chasing 0 chickens 0";
      },
      {ana.get(), bo.get()}, 70);
  EXPECT_TRUE(ok) << "Ana: " << a.near << "\n" << ana->tail() << "\nBo: " << b.near << "\n" << bo->tail();
  EXPECT_EQ(a.host, a.id);
  EXPECT_EQ(b.host, a.id);
  EXPECT_EQ(ana->stop(SIGINT, 10), 0);
  EXPECT_EQ(bo->stop(SIGINT, 10), 0);
}
