#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "tests/apps/hollowtown/match_processes.h"

using namespace hollowtown_test;
using Harness = game::lobby_server::testing::LobbyServerHarness;
namespace fs = std::filesystem;

namespace {
// "slots A,B,C,D" of a container's report, one entry a slot.
std::vector<std::string> slots_of(const std::string& report) {
  std::vector<std::string> out;
  size_t at = report.find("slots ");
  if (at == std::string::npos) return out;
  std::stringstream ss(report.substr(at + 6));
  std::string s;
  while (std::getline(ss, s, ',')) out.push_back(s);
  return out;
}
}  // namespace

// A dedicated server and two players in separate processes: Ana opens the
// first container that holds something and takes an item into her
// inventory; Bo, watching the same container with Ana at it, sees that
// slot empty.
TEST(LootSmoke, AnItemTakenFromAContainerIsGoneForTheOther) {
  Harness lobby_server;
  ASSERT_TRUE(lobby_server.ok());
  fs::path dir = fs::path(::testing::TempDir()) / ("ht_loot_smoke_" + std::to_string(getpid()));
  fs::remove_all(dir);
  ChildProcess server(HT_GAME_BINARY, {"--server"}, lobby_env(lobby_server, dir / "server", true),
                      dir / "server.log");
  auto client = [&](const char* name, std::vector<std::string> extra) {
    std::vector<std::string> args{"--join-official", "--name", name, "--seconds", "60", "--await-players", "2"};
    args.insert(args.end(), extra.begin(), extra.end());
    return std::make_unique<ChildProcess>(HT_TEST_CLIENT_BINARY, args, lobby_env(lobby_server, dir / name),
                                          dir / (std::string(name) + ".log"));
  };
  auto ana = client("Ana", {"--loot"});
  auto bo = client("Bo", {});

  ClientReport a, b;
  std::string name, item;
  size_t index = 0;
  auto reached = [&] {
    a = read_client(*ana);
    b = read_client(*bo);
    if (a.took.empty()) return false;
    // "NAME N PxK"
    std::stringstream ss(a.took);
    ss >> name >> index >> item;
    std::string path = item.substr(0, item.rfind('x'));
    if (a.inventory.find(path) == std::string::npos) return false;
    std::vector<std::string> mine = slots_of(a.loot[name]), theirs = slots_of(b.loot[name]);
    return index >= 1 && mine.size() >= index && theirs.size() >= index && mine[index - 1] == "-" &&
           theirs[index - 1] == "-" && b.loot[name].find("inside " + a.id) != std::string::npos;
  };
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(50);
  bool ok = false;
  while (!(ok = reached()) && std::chrono::steady_clock::now() < end && server.running() && ana->running() &&
         bo->running())
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(ok) << "Ana took: " << a.took << " | inventory " << a.inventory << " | " << name << ": "
                  << a.loot[name] << "\nBo " << name << ": " << b.loot[name] << "\nserver:\n"
                  << server.tail() << "\nAna:\n"
                  << ana->tail() << "\nBo:\n"
                  << bo->tail();
  // Ana's container was open on her side only.
  EXPECT_NE(a.loot[name].find("open 1"), std::string::npos) << a.loot[name];
  EXPECT_NE(b.loot[name].find("open 0"), std::string::npos) << b.loot[name];
  EXPECT_EQ(server.stop(SIGINT, 10), 0);
  EXPECT_EQ(ana->stop(SIGINT, 10), 0);
  EXPECT_EQ(bo->stop(SIGINT, 10), 0);
}
