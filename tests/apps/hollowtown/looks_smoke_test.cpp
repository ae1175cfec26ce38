#include <gtest/gtest.h>

#include "tests/apps/hollowtown/official_match.h"

using namespace hollowtown_test;

// A dedicated server and two players in separate processes: Ana puts on a
// bandana and a backpack and carries a shotgun in her gun slot, two axes in
// her pack; Bo sees the bandana, the backpack and the shotgun on her back,
// and Ana's status icons show her heavy load, while Bo, who carries
// nothing, shows none.
TEST(LooksSmoke, WhatOneSurvivorCarriesTheOtherSeesAndHerIconsShowTheLoad) {
  OfficialMatch m("looks_smoke");
  ASSERT_TRUE(m.ok());
  const std::string bandana = "itens/textures/clothes/bandana.png", pack = "itens/textures/backpack/backpack.png",
                    shotgun = "itens/textures/guns/shotgun.png", axe = "itens/textures/weapons/axe.png";
  auto ana = m.client("Ana", {"--give", bandana + ":1," + pack + ":1," + shotgun + ":1," + axe + ":1," + axe + ":1",
                              "--wear", bandana + "," + pack, "--carry", shotgun, "--await-players", "2"});
  auto bo = m.client("Bo");

  ClientReport a, b;
  auto reached = [&] {
    a = read_client(*ana);
    b = read_client(*bo);
    auto seen = b.looks.find(a.id);
    return !a.id.empty() && b.moodles == "-" && a.moodles.find("HEAVY_LOAD:") != std::string::npos && seen != b.looks.end() &&
           seen->second.find("head=player/sprites/head/bandana/bandana") != std::string::npos &&
           seen->second.find("backpack=player/sprites/backpack/civil_backpack") != std::string::npos &&
           seen->second.find("back=1") != std::string::npos;
  };
  ASSERT_TRUE(m.wait_for(reached, std::chrono::seconds(45), {ana.get(), bo.get()}))
      << "Ana: " << a.inventory << " icons " << a.moodles
      << "\nBo sees: " << (b.looks.count(a.id) ? b.looks[a.id] : "-") << "\nserver:\n"
      << m.server->tail() << "\nAna:\n"
      << ana->tail() << "\nBo:\n"
      << bo->tail();
  EXPECT_NE(a.inventory.find("slot_gun_slot=" + shotgun), std::string::npos) << a.inventory;
  EXPECT_EQ(m.server->stop(SIGINT, 10), 0);
  EXPECT_EQ(ana->stop(SIGINT, 10), 0);
  EXPECT_EQ(bo->stop(SIGINT, 10), 0);
}
