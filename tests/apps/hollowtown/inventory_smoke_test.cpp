#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/apps/hollowtown/match_processes.h"

using namespace hollowtown_test;
using Harness = game::lobby_server::testing::LobbyServerHarness;
namespace fs = std::filesystem;

// A dedicated server and two players in separate processes: Ana finds a
// shirt and three apples, puts the shirt on and opens her inventory; Bo sees
// her wearing it, and her weight counts both. (She dresses once Bo is in the
// match: a player who joins later learns the looks through the late-join
// exchange.)
TEST(InventorySmoke, WhatOnePlayerWearsTheOtherSees) {
  Harness lobby_server;
  ASSERT_TRUE(lobby_server.ok());
  fs::path dir = fs::path(::testing::TempDir()) / ("ht_inventory_smoke_" + std::to_string(getpid()));
  fs::remove_all(dir);
  ChildProcess server(HT_GAME_BINARY, {"--server"}, lobby_env(lobby_server, dir / "server", true),
                      dir / "server.log");
  auto client = [&](const char* name, std::vector<std::string> extra) {
    std::vector<std::string> args{"--join-official", "--name", name, "--seconds", "60"};
    args.insert(args.end(), extra.begin(), extra.end());
    return std::make_unique<ChildProcess>(HT_TEST_CLIENT_BINARY, args, lobby_env(lobby_server, dir / name),
                                          dir / (std::string(name) + ".log"));
  };
  auto ana =
      client("Ana", {"--give", "itens/textures/clothes/shirt.png:1,itens/textures/food/apple.png:3", "--wear",
                     "itens/textures/clothes/shirt.png", "--open-inventory", "--await-players", "2"});
  auto bo = client("Bo", {});

  const std::string shirt = "player/sprites/body/shirt/shirt";
  ClientReport a, b;
  auto reached = [&] {
    a = read_client(*ana);
    b = read_client(*bo);
    auto seen = b.looks.find(a.id);
    return !a.id.empty() && a.open && a.inventory.find("weight 6.0") != std::string::npos &&
           seen != b.looks.end() && seen->second.find("body=" + shirt) != std::string::npos;
  };
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(45);
  bool ok = false;
  while (!(ok = reached()) && std::chrono::steady_clock::now() < end && server.running() && ana->running() &&
         bo->running())
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(ok) << "Ana: " << a.inventory << "\nBo sees: " << (b.looks.count(a.id) ? b.looks[a.id] : "-")
                  << "\nserver:\n"
                  << server.tail() << "\nAna:\n"
                  << ana->tail() << "\nBo:\n"
                  << bo->tail();
  EXPECT_NE(a.inventory.find("slot_body=itens/textures/clothes/shirt.png"), std::string::npos) << a.inventory;
  EXPECT_NE(a.inventory.find("=itens/textures/food/apple.pngx3"), std::string::npos) << a.inventory;
  // Ana's own shirt from the general slot went onto her: none is left in the grid.
  EXPECT_EQ(a.inventory.find("slot=itens/textures/clothes/shirt.png"), std::string::npos) << a.inventory;
  EXPECT_EQ(server.stop(SIGINT, 10), 0);
  EXPECT_EQ(ana->stop(SIGINT, 10), 0);
  EXPECT_EQ(bo->stop(SIGINT, 10), 0);
}
