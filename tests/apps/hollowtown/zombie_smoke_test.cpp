#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "tests/apps/hollowtown/match_processes.h"
#include "tests/apps/hollowtown/official_match.h"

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

  HostedMatch(const std::string& tag, const std::string& creature, std::vector<std::string> bo_also = {})
      : dir(fs::path(::testing::TempDir()) / ("ht_" + tag + "_" + std::to_string(getpid()))) {
    fs::remove_all(dir);
    if (!lobby_server.ok()) return;
    std::vector<std::string> ana_args{"--host", "2"};
    if (!creature.empty()) ana_args.push_back(creature);
    ana = client("Ana", ana_args);
    if (!until([&] { return !read_client(*ana).id.empty(); }, 20)) return;
    std::vector<std::string> bo_args{"--join-open", "--approach"};
    if (!creature.empty()) bo_args.push_back(creature);
    bo_args.insert(bo_args.end(), bo_also.begin(), bo_also.end());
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
  // Reads both games' reports into `a` and `b` until `done` holds.
  bool reports_until(ClientReport& a, ClientReport& b, const std::function<bool()>& done, int seconds = 70) {
    return until(
        [&] {
          a = read_client(*ana);
          b = read_client(*bo);
          return done();
        },
        seconds);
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
// copy follows the host's stream without thinking for itself (it stays in
// patrol on his game).
TEST(ZombieSmoke, TheHostsZombieChasesTheCopyFollows) {
  HostedMatch m("zombie_smoke", "--zombie");
  ASSERT_TRUE(m.ok());
  ClientReport a, b;
  bool ok = m.reports_until(a, b, [&] {
    // The spawn manager's chickens may wander near too.
    return a.near.starts_with("zombies 1 patrol 0 chasing 1 chickens") &&
           b.near.starts_with("zombies 1 patrol 1 chasing 0 chickens");
  });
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
  bool ok = m.reports_until(a, b, [&] {
    return a.chicken.size() > 1 && apart(a.chicken.front(), a.chicken.back()) > 80 && !b.chicken.empty() &&
           apart(b.chicken.back(), a.chicken.back()) < 30;
  });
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
  bool ok = m.reports_until(a, b, [&] {
    return !a.spawned.empty() && a.spawned == b.spawned &&
           a.spawned.find(" chickens 0 ") == std::string::npos &&
           a.spawned.starts_with("zombies 0 chickens ");
  });
  EXPECT_TRUE(ok) << "Ana: " << a.spawned << "\nBo: " << b.spawned << "\n" << m.tails();
  m.stop();
}

// Both stand by the horde Ana's spawn manager made; Bo strikes the nearest
// of it on his game: the blow reaches Ana's game too, and the zombie is
// dead on both.
TEST(ZombieSmoke, BosBlowKillsTheZombieOnBothGames) {
  HostedMatch m("zombie_hit_smoke", "--horde", {"--hit-zombie"});
  ASSERT_TRUE(m.ok());
  ClientReport a, b;
  bool ok = m.reports_until(a, b, [&] { return a.zombies_dead == "1" && b.zombies_dead == "1"; });
  EXPECT_TRUE(ok) << "Ana: " << a.zombies_dead << "\nBo: " << b.zombies_dead << "\n" << m.tails();
  m.stop();
}

namespace {
// Each "horde S ID@X,Y;..." report of a client: the manager's zombies at
// whole second S.
using Horde = std::map<std::string, std::pair<float, float>>;
std::map<int64_t, Horde> hordes(const ChildProcess& p) {
  std::map<int64_t, Horde> out;
  const std::string tag = "[TEST CLIENT] horde ";
  for (const std::string& line : p.lines()) {
    if (line.rfind(tag, 0) != 0) continue;
    std::string rest = line.substr(tag.size());
    size_t space = rest.find(' ');
    if (space == std::string::npos) continue;
    Horde& h = out[std::stoll(rest.substr(0, space))];
    for (size_t at = space + 1; at < rest.size();) {
      size_t end = rest.find(';', at);
      if (end == std::string::npos) end = rest.size();
      std::string item = rest.substr(at, end - at);
      size_t a = item.find('@'), c = item.find(',');
      if (a != std::string::npos && c != std::string::npos)
        h[item.substr(0, a)] = {std::stof(item.substr(a + 1)), std::stof(item.substr(c + 1))};
      at = end + 1;
    }
  }
  return out;
}
}  // namespace

// A dedicated server hosts; two players stand by the zombie spawn chunk
// next to the town. The server's spawn manager fills it, and at one and the
// same second both games hold the same zombies, named by the server's id,
// where the server's stream put them.
TEST(SpawnSmoke, TwoPlayersOfADedicatedServerSeeTheSameHorde) {
  OfficialMatch m("horde_smoke");
  ASSERT_TRUE(m.ok());
  auto ana = m.client("Ana", {"--horde", "--await-players", "2"}, 90);
  auto bo = m.client("Bo", {"--horde", "--await-players", "2"}, 90);
  std::string why = "no horde yet";
  bool same = m.wait_for(
      [&] {
        ClientReport a = read_client(*ana), b = read_client(*bo);
        if (a.host.empty() || a.host == a.id || b.host != a.host) return false;
        const auto ha = hordes(*ana), hb = hordes(*bo);
        for (const auto& [second, horde] : ha) {
          auto other = hb.find(second);
          if (other == hb.end() || horde.size() < 5) continue;
          if (horde.size() != other->second.size()) {
            why = std::to_string(second) + ": " + std::to_string(horde.size()) + " and " +
                  std::to_string(other->second.size()) + " zombies";
            continue;
          }
          bool all = true;
          for (const auto& [id, at] : horde) {
            auto o = other->second.find(id);
            if (id.rfind(a.host + "_", 0) != 0 || o == other->second.end() || apart(at, o->second) > 64) {
              why = std::to_string(second) + ": " + id + (o == other->second.end() ? " missing" : " apart");
              all = false;
              break;
            }
          }
          if (all) return true;
        }
        return false;
      },
      std::chrono::seconds(80), {ana.get(), bo.get()});
  EXPECT_TRUE(same) << why << "\nAna:\n" << ana->tail() << "\nBo:\n" << bo->tail() << "\nServer:\n" << m.server->tail();
  EXPECT_EQ(m.server->stop(SIGINT, 10), 0);
  EXPECT_EQ(ana->stop(SIGINT, 10), 0);
  EXPECT_EQ(bo->stop(SIGINT, 10), 0);
}

// Bo fires the shotgun at the zombie on his game: the shot takes a shell,
// and the pellet's damage (a kill for a zombie of 20) reaches Ana's game,
// where the zombie is the host's.
TEST(ZombieSmoke, BosShotKillsTheZombieOnBothGames) {
  HostedMatch m("zombie_shot_smoke", "--zombie", {"--shoot"});
  ASSERT_TRUE(m.ok());
  ClientReport a, b;
  bool ok = m.reports_until(
      a, b, [&] { return !b.shot.empty() && a.zombies_dead == "1" && b.zombies_dead == "1"; });
  EXPECT_TRUE(ok) << "Bo: " << b.shot << " dead " << b.zombies_dead << ", Ana: dead " << a.zombies_dead << "\n"
                  << m.tails();
  EXPECT_EQ(b.shot, "ammo 1 hits 1");
  ASSERT_FALSE(b.zombie_health.empty());
  EXPECT_LE(std::stoi(b.zombie_health.back()), 0);
  m.stop();
}
