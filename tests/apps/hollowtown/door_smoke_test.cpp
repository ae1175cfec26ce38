#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/apps/hollowtown/match_processes.h"

using namespace hollowtown_test;
using Harness = game::lobby_server::testing::LobbyServerHarness;
namespace fs = std::filesystem;

namespace {
// The value of the last "[TEST CLIENT] <word> ..." line.
std::string last(const ChildProcess& p, const std::string& word) {
  std::string out;
  const std::string tag = "[TEST CLIENT] " + word + " ";
  for (const std::string& line : p.lines())
    if (line.rfind(tag, 0) == 0) out = line.substr(tag.size());
  return out;
}
}  // namespace

// A dedicated server and two players in separate processes: Ana lays a bear
// trap under her feet and then opens the nearest door; the server decides,
// and Bo's game shows that door open. Bo steps into Ana's trap once it is
// armed, and both games show it sprung.
TEST(DoorSmoke, AClientOpensADoorAndTheOtherSeesItOpen) {
  Harness lobby_server;
  ASSERT_TRUE(lobby_server.ok());
  fs::path dir = fs::path(::testing::TempDir()) / ("ht_door_smoke_" + std::to_string(getpid()));
  fs::remove_all(dir);
  ChildProcess server(HT_GAME_BINARY, {"--server"}, lobby_env(lobby_server, dir / "server", true),
                      dir / "server.log");
  auto client = [&](const char* name, std::vector<std::string> extra) {
    std::vector<std::string> args{"--join-official", "--name", name, "--seconds", "60",
                                  "--await-players", "2"};
    args.insert(args.end(), extra.begin(), extra.end());
    return std::make_unique<ChildProcess>(HT_TEST_CLIENT_BINARY, args, lobby_env(lobby_server, dir / name),
                                          dir / (std::string(name) + ".log"));
  };
  auto ana = client("Ana", {"--place-trap", "--toggle-door"});
  auto bo = client("Bo", {"--step-on-trap"});

  std::string toggled, seen, ana_traps, bo_traps;
  auto reached = [&] {
    toggled = last(*ana, "door toggled");
    seen = last(*bo, "doors open");
    ana_traps = last(*ana, "traps");
    bo_traps = last(*bo, "traps");
    std::string door = toggled.substr(0, toggled.find(' '));
    return toggled.ends_with(" open") && seen.find(door) != std::string::npos &&
           ana_traps.find("=sprung") != std::string::npos && ana_traps == bo_traps;
  };
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(50);
  bool ok = false;
  while (!(ok = reached()) && std::chrono::steady_clock::now() < end && server.running() && ana->running() &&
         bo->running())
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(ok) << "Ana toggled: " << toggled << " | traps " << ana_traps << "\nBo sees open: " << seen
                  << " | traps " << bo_traps << "\nserver:\n"
                  << server.tail() << "\nAna:\n"
                  << ana->tail() << "\nBo:\n"
                  << bo->tail();
  // One trap, sprung once.
  EXPECT_EQ(ana_traps.find(';'), std::string::npos) << ana_traps;
  EXPECT_EQ(server.stop(SIGINT, 10), 0);
  EXPECT_EQ(ana->stop(SIGINT, 10), 0);
  EXPECT_EQ(bo->stop(SIGINT, 10), 0);
}
