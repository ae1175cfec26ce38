#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/apps/hollowtown/match_processes.h"

using namespace hollowtown_test;
using Harness = game::lobby_server::testing::LobbyServerHarness;
namespace fs = std::filesystem;

// A dedicated server and two players in separate processes: Ana drops her
// three apples, the server makes them one item on the ground everywhere, Bo
// walks onto it and takes it; it is gone from every ground and in Bo's hand.
TEST(GroundItemsSmoke, ADroppedStackIsPickedUpByTheOtherPlayer) {
  Harness lobby_server;
  ASSERT_TRUE(lobby_server.ok());
  fs::path dir = fs::path(::testing::TempDir()) / ("ht_ground_smoke_" + std::to_string(getpid()));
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
  const std::string apple = "itens/textures/food/apple.png";
  auto ana = client("Ana", {"--give", apple + ":3", "--drop", apple});
  auto bo = client("Bo", {"--pick-up"});

  ClientReport a, b;
  auto reached = [&] {
    a = read_client(*ana);
    b = read_client(*bo);
    return a.ground_seen && b.ground_seen && a.ground.empty() && b.ground.empty() &&
           b.inventory.find("slot_hand_1=" + apple + "x3") != std::string::npos;
  };
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(45);
  bool ok = false;
  while (!(ok = reached()) && std::chrono::steady_clock::now() < end && server.running() && ana->running() &&
         bo->running())
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(ok) << "Ana: " << a.inventory << " | ground " << a.ground << "\nBo: " << b.inventory
                  << " | ground " << b.ground << "\nserver:\n"
                  << server.tail() << "\nAna:\n"
                  << ana->tail() << "\nBo:\n"
                  << bo->tail();
  EXPECT_EQ(a.inventory.find(apple), std::string::npos) << a.inventory;
  // One item, once, on both grounds.
  for (ChildProcess* p : {ana.get(), bo.get()}) {
    int made = 0;
    for (const std::string& line : p->lines())
      if (line.rfind("[TEST CLIENT] ground Item_0=" + apple + "x3", 0) == 0) ++made;
    EXPECT_EQ(made, 1);
  }
  EXPECT_EQ(server.stop(SIGINT, 10), 0);
  EXPECT_EQ(ana->stop(SIGINT, 10), 0);
  EXPECT_EQ(bo->stop(SIGINT, 10), 0);
}
