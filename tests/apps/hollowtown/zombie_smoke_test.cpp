#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/apps/hollowtown/match_processes.h"

using namespace hollowtown_test;
namespace fs = std::filesystem;

namespace {
// A match two players' games host between them: Ana's lobby, Bo joining it
// and walking toward her. Both put the same creatures beside Ana's survivor
// (`creature` is the test client's option), as the spawn manager will.
struct HostedMatch {
  game::lobby_server::testing::LobbyServerHarness lobby_server;
  fs::path dir;
  std::unique_ptr<ChildProcess> ana, bo;

  HostedMatch(const std::string& tag, const std::string& creature)
      : dir(fs::path(::testing::TempDir()) / ("ht_" + tag + "_" + std::to_string(getpid()))) {
    fs::remove_all(dir);
    if (!lobby_server.ok()) return;
    std::vector<std::string> ana_args{"--host", "2"};
    if (!creature.empty()) ana_args.push_back(creature);
    ana = client("Ana", ana_args);
    if (!until([&] { return !read_client(*ana).id.empty(); }, 20)) return;
    std::vector<std::string> bo_args{"--join-open", "--approach"};
    if (!creature.empty()) bo_args.push_back(creature);
    bo = client("Bo", bo_args);
  }
  std::unique_ptr<ChildProcess> client(const std::string& name, std::vector<std::string> args) {
    args.insert(args.end(), {"--name", name, "--seconds", "90", "--await-players", "2"});
    return std::make_unique<ChildProcess>(HT_TEST_CLIENT_BINARY, args, lobby_env(lobby_server, dir / name),
                                          dir / (name + ".log"));
  }
  bool ok() const { return ana && bo; }
  bool until(const std::function<bool()>& done, int seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      for (ChildProcess* p : {ana.get(), bo.get()})
        if (p && !p->running()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
  }
  std::string tails() const { return "Ana:\n" + ana->tail() + "\nBo:\n" + bo->tail(); }
  void stop() {
    EXPECT_EQ(ana->stop(SIGINT, 10), 0);
    EXPECT_EQ(bo->stop(SIGINT, 10), 0);
  }
};

float apart(std::pair<float, float> a, std::pair<float, float> b) {
  return std::hypot(a.first - b.first, a.second - b.second);
}
}  // namespace

// On Ana's game, the host's, the zombie notices her and chases, while Bo's
// copy stands still where it was made (the host streams no positions yet).
TEST(ZombieSmoke, TheHostsZombieChasesTheCopyStandsStill) {
  HostedMatch m("zombie_smoke", "--zombie");
  ASSERT_TRUE(m.ok());
  ClientReport a, b;
  bool ok = m.until(
      [&] {
        a = read_client(*m.ana);
        b = read_client(*m.bo);
        // The spawn manager's chickens may wander near too.
        return a.near.starts_with("zombies 1 patrol 0 chasing 1 chickens") &&
               b.near.starts_with("zombies 1 patrol 1 chasing 0 chickens");
      },
      70);
  EXPECT_TRUE(ok) << "Ana: " << a.near << "\nBo: " << b.near << "\n" << m.tails();
  EXPECT_EQ(a.host, a.id);
  EXPECT_EQ(b.host, a.id);
  m.stop();
}

// The chicken runs from Ana on the host's game; Bo's game shows it where
// the host's stream puts it.
TEST(ChickenSmoke, TheHostsChickenRunsAndTheCopyFollowsIt) {
  HostedMatch m("chicken_smoke", "--chicken");
  ASSERT_TRUE(m.ok());
  ClientReport a, b;
  bool ok = m.until(
      [&] {
        a = read_client(*m.ana);
        b = read_client(*m.bo);
        return a.chicken.size() > 1 && apart(a.chicken.front(), a.chicken.back()) > 80 && !b.chicken.empty() &&
               apart(b.chicken.back(), a.chicken.back()) < 30;
      },
      70);
  EXPECT_TRUE(ok) << m.tails();
  m.stop();
}

// Nothing put by hand: the host's spawn manager fills the chicken chunks
// around the survivors' start, and Bo's game holds the same population with
// the host's counts.
TEST(SpawnSmoke, BothGamesHoldTheHostsChickens) {
  HostedMatch m("spawn_smoke", "");
  ASSERT_TRUE(m.ok());
  ClientReport a, b;
  bool ok = m.until(
      [&] {
        a = read_client(*m.ana);
        b = read_client(*m.bo);
        return !a.spawned.empty() && a.spawned == b.spawned && a.spawned.find(" chickens 0 ") == std::string::npos &&
               a.spawned.starts_with("zombies 0 chickens ");
      },
      70);
  EXPECT_TRUE(ok) << "Ana: " << a.spawned << "\nBo: " << b.spawned << "\n" << m.tails();
  m.stop();
}
