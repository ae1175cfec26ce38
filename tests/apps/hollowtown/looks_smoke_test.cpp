#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/apps/hollowtown/match_processes.h"

using namespace hollowtown_test;
using Harness = game::lobby_server::testing::LobbyServerHarness;
namespace fs = std::filesystem;

// A dedicated server and two players in separate processes: Ana puts on a
// bandana and a backpack and carries a shotgun in her gun slot, two axes in
// her pack; Bo sees the bandana, the backpack and the shotgun on her back,
// and Ana's status icons show her heavy load (and nothing before).
TEST(LooksSmoke, WhatOneSurvivorCarriesTheOtherSeesAndHerIconsShowTheLoad) {
  Harness lobby_server;
  ASSERT_TRUE(lobby_server.ok());
  fs::path dir = fs::path(::testing::TempDir()) / ("ht_looks_smoke_" + std::to_string(getpid()));
  fs::remove_all(dir);
  ChildProcess server(HT_GAME_BINARY, {"--server"}, lobby_env(lobby_server, dir / "server", true),
                      dir / "server.log");
  auto client = [&](const char* name, std::vector<std::string> extra) {
    std::vector<std::string> args{"--join-official", "--name", name, "--seconds", "60"};
    args.insert(args.end(), extra.begin(), extra.end());
    return std::make_unique<ChildProcess>(HT_TEST_CLIENT_BINARY, args, lobby_env(lobby_server, dir / name),
                                          dir / (std::string(name) + ".log"));
  };
  const std::string bandana = "itens/textures/clothes/bandana.png", pack = "itens/textures/backpack/backpack.png",
                    shotgun = "itens/textures/guns/shotgun.png", axe = "itens/textures/weapons/axe.png";
  auto ana = client("Ana", {"--give", bandana + ":1," + pack + ":1," + shotgun + ":1," + axe + ":1," + axe + ":1",
                            "--wear",
                            bandana + "," + pack, "--carry", shotgun, "--await-players", "2"});
  auto bo = client("Bo", {});

  ClientReport a, b;
  bool saw_none_first = false;
  auto reached = [&] {
    a = read_client(*ana);
    b = read_client(*bo);
    for (const std::string& line : ana->lines())
      if (line.rfind("[TEST CLIENT] moodles", 0) == 0) {
        saw_none_first = line == "[TEST CLIENT] moodles -";
        break;
      }
    auto seen = b.looks.find(a.id);
    return !a.id.empty() && a.moodles.find("HEAVY_LOAD:") != std::string::npos && seen != b.looks.end() &&
           seen->second.find("head=player/sprites/head/bandana/bandana") != std::string::npos &&
           seen->second.find("backpack=player/sprites/backpack/civil_backpack") != std::string::npos &&
           seen->second.find("back=1") != std::string::npos;
  };
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(45);
  bool ok = false;
  while (!(ok = reached()) && std::chrono::steady_clock::now() < end && server.running() && ana->running() &&
         bo->running())
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(ok) << "Ana: " << a.inventory << " icons " << a.moodles
                  << "\nBo sees: " << (b.looks.count(a.id) ? b.looks[a.id] : "-") << "\nserver:\n"
                  << server.tail() << "\nAna:\n"
                  << ana->tail() << "\nBo:\n"
                  << bo->tail();
  EXPECT_TRUE(saw_none_first);
  EXPECT_NE(a.inventory.find("gun_slot=" + shotgun), std::string::npos) << a.inventory;
  EXPECT_EQ(server.stop(SIGINT, 10), 0);
  EXPECT_EQ(ana->stop(SIGINT, 10), 0);
  EXPECT_EQ(bo->stop(SIGINT, 10), 0);
}
