#include <gtest/gtest.h>

#include "tests/apps/hollowtown/official_match.h"

using namespace hollowtown_test;

// A dedicated server and two players in separate processes: Ana finds a
// shirt and three apples, puts the shirt on and opens her inventory; Bo sees
// her wearing it, and her weight counts both. (She dresses once Bo is in the
// match: a player who joins later learns the looks through the late-join
// exchange.)
TEST(InventorySmoke, WhatOnePlayerWearsTheOtherSees) {
  OfficialMatch m("inventory_smoke");
  ASSERT_TRUE(m.ok());
  auto ana = m.client(
      "Ana", {"--give", "itens/textures/clothes/shirt.png:1,itens/textures/food/apple.png:3", "--wear",
              "itens/textures/clothes/shirt.png", "--open-inventory", "--await-players", "2"});
  auto bo = m.client("Bo");

  const std::string shirt = "player/sprites/body/shirt/shirt";
  ClientReport a, b;
  auto reached = [&] {
    a = read_client(*ana);
    b = read_client(*bo);
    auto seen = b.looks.find(a.id);
    return !a.id.empty() && a.open && a.inventory.find("weight 6.0") != std::string::npos &&
           seen != b.looks.end() && seen->second.find("body=" + shirt) != std::string::npos;
  };
  ASSERT_TRUE(m.wait_for(reached, std::chrono::seconds(45), {ana.get(), bo.get()}))
      << "Ana: " << a.inventory << "\nBo sees: " << (b.looks.count(a.id) ? b.looks[a.id] : "-")
      << "\nserver:\n"
      << m.server->tail() << "\nAna:\n"
      << ana->tail() << "\nBo:\n"
      << bo->tail();
  EXPECT_NE(a.inventory.find("slot_body=itens/textures/clothes/shirt.png"), std::string::npos) << a.inventory;
  EXPECT_NE(a.inventory.find("=itens/textures/food/apple.pngx3"), std::string::npos) << a.inventory;
  // Ana's own shirt from the general slot went onto her: none is left in the grid.
  EXPECT_EQ(a.inventory.find("slot=itens/textures/clothes/shirt.png"), std::string::npos) << a.inventory;
  EXPECT_EQ(m.server->stop(SIGINT, 10), 0);
  EXPECT_EQ(ana->stop(SIGINT, 10), 0);
  EXPECT_EQ(bo->stop(SIGINT, 10), 0);
}
